# The chosen mascot is kept across runs (private folders of its own, made by the script).
add_test(NAME e2e_mascot_kept_across_runs
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/mascot_kept.sh $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR})
set_tests_properties(e2e_mascot_kept_across_runs PROPERTIES TIMEOUT 180)

# A settings save that fails is told to the player, not lost in silence: a configuration
# folder that cannot be made even by root (below /proc).
file(WRITE ${CMAKE_BINARY_DIR}/e2e/settings-unsaved/menu.script "wait 5\nkey Enter\nwait 40\nkey F8\nwait 60\n")
add_test(NAME e2e_failed_settings_save_is_reported
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh env XDG_CONFIG_HOME=/proc/tambala-no-such-folder
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_clean.sh 0 --stderr "Your settings could not be saved" --
    $<TARGET_FILE:tambala> --headless --test-clock --script ${CMAKE_BINARY_DIR}/e2e/settings-unsaved/menu.script)
set_tests_properties(e2e_failed_settings_save_is_reported PROPERTIES TIMEOUT 120 ENVIRONMENT
  "TAMBALA_DATA=${TAMBALA_DATA_DIR}")
