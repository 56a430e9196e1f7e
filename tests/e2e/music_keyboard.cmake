# The simulated music keyboard on the parallel port drives the menus and plays a song
# (see music_keyboard.sh).
add_test(NAME e2e_music_keyboard_menus_and_play
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/music_keyboard.sh
    $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} Album/Classics/ode_to_joy.tam ${CMAKE_BINARY_DIR}/e2e/music_keyboard)
set_tests_properties(e2e_music_keyboard_menus_and_play PROPERTIES TIMEOUT 600)
