# End-to-end runs about songs that cannot be played and a system without sound: the program
# refuses what it cannot play and says why, and never ends with a fatal error over a song.
# Every run goes through private_home.sh (per-user folders of its own).
set(SONGS_E2E_PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh)
set(SONGS_E2E_EXPECT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_clean.sh)
set(SONGS_E2E_OUT ${CMAKE_BINARY_DIR}/e2e/songs)
file(MAKE_DIRECTORY ${SONGS_E2E_OUT})

# A Be-Music Script chart from the command line: loading screen, automatic play, the result
# screen of a demonstration, nothing in the chart's own table (base name and level). Greensleeves
# keeps most of its key sounds in folders beside the chart.
set(charts "BMAlbum/Brasswood Pack/Neon Circuit/neon_circuit.bms|122|neon_circuit6.sco"
  "BMAlbum/Brasswood Pack/Blue Alley Walk/blue_alley.bme|131|blue_alley5.sco"
  "BMAlbum/Solo/Greensleeves/greensleeves.bms|142|greensleeves3.sco")
foreach(item IN LISTS charts)
  string(REPLACE "|" ";" item "${item}")
  list(GET item 0 chart)
  list(GET item 1 seconds)
  list(GET item 2 table)
  get_filename_component(name ${chart} NAME_WE)
  add_test(NAME e2e_play_chart_autoplay_${name}
    COMMAND ${SONGS_E2E_PRIVATE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/play_chart.sh $<TARGET_FILE:tambala>
      ${TAMBALA_DATA_DIR} ${TAMBALA_DATA_DIR}/${chart} ${seconds} ${table} ${SONGS_E2E_OUT}/${name}_play.png)
  set_tests_properties(e2e_play_chart_autoplay_${name} PROPERTIES TIMEOUT 600)
endforeach()

# A name with a chart's extension that is no readable chart: one line, exit code 2.
foreach(name IN ITEMS chart.BMS chart.bml chart.pms)
  string(MAKE_C_IDENTIFIER ${name} id)
  add_test(NAME e2e_play_refuses_unreadable_chart_${id}
    COMMAND ${SONGS_E2E_PRIVATE} ${SONGS_E2E_EXPECT} 2
      --stderr "tambala: ${SONGS_E2E_OUT}/${name} is not a chart this program can play" --
      $<TARGET_FILE:tambala> --headless --test-clock --play ${SONGS_E2E_OUT}/${name})
  set_tests_properties(e2e_play_refuses_unreadable_chart_${id} PROPERTIES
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

# An audio output that opens but whose stream never asks for sound (SDL's disk driver waiting
# a day between periods, as a sound server with no output connected never asks): within two
# seconds the fatal text says so, and the program ends with 1, its temporary folder removed,
# instead of running silent with a standing music clock and hanging when it closes the stream.
file(WRITE ${SONGS_E2E_OUT}/stalled_stream.script "wait 600\nquit\n")
add_test(NAME e2e_audio_stream_that_never_runs_is_fatal
  COMMAND ${SONGS_E2E_PRIVATE} sh -c "exec \"$0\" 1 --no-temp-folders \"$XDG_RUNTIME_DIR\" --stderr \"Fatal Error: DirectSound Error DSERR_NODRIVER (SDL's audio driver disk opened an output whose stream asked for no sound in 2 seconds\" -- env SDL_DISKAUDIOFILE=\"$E2E_HOME/stalled.raw\" \"$1\" --windowed --script \"$2\""
    ${SONGS_E2E_EXPECT} $<TARGET_FILE:tambala> ${SONGS_E2E_OUT}/stalled_stream.script)
set_tests_properties(e2e_audio_stream_that_never_runs_is_fatal PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=disk;SDL_DISKAUDIODELAY=86400000" TIMEOUT 60)

# Damaged song files leave the program running.
add_test(NAME e2e_damaged_songs_leave_the_program_running
  COMMAND ${SONGS_E2E_PRIVATE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/damaged_songs.sh $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${SONGS_E2E_OUT}/damaged)
set_tests_properties(e2e_damaged_songs_leave_the_program_running PROPERTIES TIMEOUT 120)

# A MIDI file in the player's own song folder: listed, played from the select screen to the
# result screen, its score recorded in its own table.
add_test(NAME e2e_midi_song_from_the_select_screen_to_the_result
  COMMAND ${SONGS_E2E_PRIVATE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/midi_songs.sh $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${SONGS_E2E_OUT}/midi)
set_tests_properties(e2e_midi_song_from_the_select_screen_to_the_result PROPERTIES TIMEOUT 300)

# A practice play of a MIDI file of the player's folder from the select screen (F9): a loop of
# bars 3 and 4 marked while playing jumps back, then wait mode stands the music at each note until
# its lane is pressed, a wrong lane a fault that moves nothing.
add_test(NAME e2e_practice_of_a_midi_song_with_a_loop_and_wait_mode
  COMMAND ${SONGS_E2E_PRIVATE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/practice_midi.sh $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${SONGS_E2E_OUT}/practice)
set_tests_properties(e2e_practice_of_a_midi_song_with_a_loop_and_wait_mode PROPERTIES TIMEOUT 300)

# A MIDI file that cannot become a song, from the command line: one line, exit code 2.
add_test(NAME e2e_play_refuses_a_midi_file_that_is_no_song
  COMMAND ${SONGS_E2E_PRIVATE} ${SONGS_E2E_EXPECT} 2
    --stderr "tambala: ${SONGS_E2E_OUT}/missing.mid cannot become a song: it cannot be read" --
    $<TARGET_FILE:tambala> --headless --test-clock --play ${SONGS_E2E_OUT}/missing.mid)
set_tests_properties(e2e_play_refuses_a_midi_file_that_is_no_song PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR}" TIMEOUT 60)
