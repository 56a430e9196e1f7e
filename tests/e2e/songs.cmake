# End-to-end runs about songs that cannot be played and a system without sound: the program
# refuses what it cannot play and says why, and never ends with a fatal error over a song.
# Every run has private XDG folders of its own.
set(SONGS_E2E_OUT ${CMAKE_BINARY_DIR}/e2e/songs)
function(songs_e2e_env out name)
  set(dir ${SONGS_E2E_OUT}/${name})
  file(MAKE_DIRECTORY ${dir}/runtime ${dir}/config ${dir}/share)
  set(${out} "XDG_RUNTIME_DIR=${dir}/runtime;XDG_CONFIG_HOME=${dir}/config;XDG_DATA_HOME=${dir}/share;TAMBALA_DATA=${TAMBALA_DATA_DIR}" PARENT_SCOPE)
endfunction()

# A Be-Music Script chart cannot be played from the command line yet: one line, exit code 2.
# Our own charts, and any name with a chart's extension.
set(charts ${CMAKE_SOURCE_DIR}/content/bms/lantern_steps.bms ${CMAKE_SOURCE_DIR}/content/bms/night_drive.bme
  ${SONGS_E2E_OUT}/chart.BMS ${SONGS_E2E_OUT}/chart.bml ${SONGS_E2E_OUT}/chart.pms)
foreach(chart IN LISTS charts)
  get_filename_component(name ${chart} NAME)
  string(MAKE_C_IDENTIFIER ${name} name)
  add_test(NAME e2e_play_refuses_script_chart_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_expect.sh 2
      --stderr "tambala: ${chart} is a Be-Music Script chart; --play plays song files (.tam) only, for now" --
      $<TARGET_FILE:tambala> --headless --test-clock --play ${chart})
  songs_e2e_env(env chart-${name})
  set_tests_properties(e2e_play_refuses_script_chart_${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 60)
endforeach()

# Without an audio output the fatal text says what SDL found on this system.
add_test(NAME e2e_no_audio_output_says_why
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_expect.sh 1
    --stderr "DirectSound Error DSERR_NODRIVER (SDL cannot start its audio with SDL_AUDIODRIVER=no_such_driver: Audio target 'no_such_driver' not available)" --
    $<TARGET_FILE:tambala> --windowed)
songs_e2e_env(env no-audio)
set_tests_properties(e2e_no_audio_output_says_why PROPERTIES
  ENVIRONMENT "${env};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=no_such_driver" TIMEOUT 60)

# Damaged song files leave the program running.
add_test(NAME e2e_damaged_songs_leave_the_program_running
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/damaged_songs.sh $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR}
    ${SONGS_E2E_OUT}/damaged)
set_tests_properties(e2e_damaged_songs_leave_the_program_running PROPERTIES TIMEOUT 120)
