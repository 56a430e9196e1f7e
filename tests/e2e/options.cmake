# The options screen end to end: the first lane key rebound on the options screen survives a
# restart and plays its lane (see options_rebind.sh).
add_test(NAME e2e_options_rebind_first_lane_then_play
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/options_rebind.sh
    $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} Album/Classics/drunken_sailor.tam 93 ${CMAKE_BINARY_DIR}/e2e/options)
set_tests_properties(e2e_options_rebind_first_lane_then_play PROPERTIES TIMEOUT 600)
