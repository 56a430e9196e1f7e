# The latency calibration stores the median offset of scripted taps, and Escape keeps it.
add_test(NAME e2e_calibrate_stores_the_median_tap_offset
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/calibrate.sh $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR})
set_tests_properties(e2e_calibrate_stores_the_median_tap_offset PROPERTIES TIMEOUT 120)
