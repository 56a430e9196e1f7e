# A gamepad's button bound in the note-key dialog survives a restart and plays its lane; the
# gamepad alone drives the menus there (see controller_rebind.sh).
add_test(NAME e2e_controller_rebind_first_lane_then_play
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/controller_rebind.sh
    $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} Album/Classics/drunken_sailor.tam 93)
set_tests_properties(e2e_controller_rebind_first_lane_then_play PROPERTIES TIMEOUT 600)
