# A termination signal while a message box is up, on a virtual X server with the real boxes:
# the fatal box, an alert, the quit question and an alert that comes after the signal (see
# message_box_signals.sh).
foreach(case IN ITEMS "fatal;TERM" "fatal;INT" "fatal;HUP" "alert;TERM" "alert;INT" "alert;HUP"
                      "question;TERM" "late;TERM")
  list(GET case 0 box)
  list(GET case 1 signal)
  add_test(NAME e2e_sig${signal}_with_the_${box}_box_up
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
      ${CMAKE_CURRENT_SOURCE_DIR}/e2e/message_box_signals.sh ${box} ${signal} $<TARGET_FILE:tambala>
      $<TARGET_FILE:x_window_tool> ${TAMBALA_DATA_DIR})
  set_tests_properties(e2e_sig${signal}_with_the_${box}_box_up PROPERTIES TIMEOUT 180)
endforeach()
