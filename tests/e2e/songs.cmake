# End-to-end runs about songs that cannot be played and a system without sound: the program
# refuses what it cannot play and says why, and never ends with a fatal error over a song.
# Every run goes through private_home.sh (per-user folders of its own).
set(SONGS_E2E_PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh)
set(SONGS_E2E_EXPECT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_clean.sh)
set(SONGS_E2E_OUT ${CMAKE_BINARY_DIR}/e2e/songs)

# A Be-Music Script chart cannot be played from the command line yet: one line, exit code 2.
# Our own charts, and any name with a chart's extension.
set(charts ${CMAKE_SOURCE_DIR}/content/bms/lantern_steps.bms ${CMAKE_SOURCE_DIR}/content/bms/night_drive.bme
  ${SONGS_E2E_OUT}/chart.BMS ${SONGS_E2E_OUT}/chart.bml ${SONGS_E2E_OUT}/chart.pms)
foreach(chart IN LISTS charts)
  get_filename_component(name ${chart} NAME)
  string(MAKE_C_IDENTIFIER ${name} name)
  add_test(NAME e2e_play_refuses_script_chart_${name}
    COMMAND ${SONGS_E2E_PRIVATE} ${SONGS_E2E_EXPECT} 2
      --stderr "tambala: ${chart} is a Be-Music Script chart; --play plays song files (.tam) only, for now" --
      $<TARGET_FILE:tambala> --headless --test-clock --play ${chart})
  set_tests_properties(e2e_play_refuses_script_chart_${name} PROPERTIES
    ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR}" TIMEOUT 60)
endforeach()

# Without an audio output (a real SDL stream, not the test clock's) the fatal text says what SDL
# found on this system.
add_test(NAME e2e_no_audio_output_says_why
  COMMAND ${SONGS_E2E_PRIVATE} ${SONGS_E2E_EXPECT} 1
    --stderr "DirectSound Error DSERR_NODRIVER (SDL cannot start its audio with SDL_AUDIODRIVER=no_such_driver: Audio target 'no_such_driver' not available)" --
    $<TARGET_FILE:tambala> --windowed)
set_tests_properties(e2e_no_audio_output_says_why PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=no_such_driver" TIMEOUT 60)

# Damaged song files leave the program running.
add_test(NAME e2e_damaged_songs_leave_the_program_running
  COMMAND ${SONGS_E2E_PRIVATE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/damaged_songs.sh $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${SONGS_E2E_OUT}/damaged)
set_tests_properties(e2e_damaged_songs_leave_the_program_running PROPERTIES TIMEOUT 120)
