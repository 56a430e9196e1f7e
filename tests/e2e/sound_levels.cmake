# The sound levels of the content as the real program plays it, measured by sox on the output
# it renders (see sound_levels.sh). Each run goes through private_home.sh.
set(LEVELS_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sound_levels.sh)

add_test(NAME e2e_sound_levels_of_the_shipped_files COMMAND ${LEVELS_E2E} files ${TAMBALA_DATA_DIR})

# song file below Album | a stretch where its first part plays: start, length (seconds into
# the run, whose first three and a half seconds are the loading screen)
set(level_songs
  "Classics/ode_to_joy.tam|8|20"
  "Classics/greensleeves.tam|8|20"
  "Classics/minuet_in_g.tam|8|20"
  "Classics/drunken_sailor.tam|12|20"
  "Originals/paper_lanterns.tam|8|20"
  "Originals/blue_alley.tam|12|20"
  "Originals/neon_circuit.tam|32|20"
  "Originals/starfield_run.tam|8|20")
foreach(item IN LISTS level_songs)
  string(REPLACE "|" ";" item "${item}")
  list(GET item 0 song)
  list(GET item 1 start)
  list(GET item 2 seconds)
  get_filename_component(name ${song} NAME_WE)
  add_test(NAME e2e_sound_levels_song_${name}
    COMMAND ${LEVELS_E2E} song $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} ${song} ${start} ${seconds})
  set_tests_properties(e2e_sound_levels_song_${name} PROPERTIES TIMEOUT 300)
endforeach()

# chart below BMAlbum | a stretch where the player's part plays
set(level_charts
  "Brasswood Pack/Neon Circuit/neon_circuit.bms|40|20"
  "Brasswood Pack/Blue Alley Walk/blue_alley.bme|15|20"
  "Solo/Greensleeves/greensleeves.bms|10|20")
foreach(item IN LISTS level_charts)
  string(REPLACE "|" ";" item "${item}")
  list(GET item 0 chart)
  list(GET item 1 start)
  list(GET item 2 seconds)
  get_filename_component(name ${chart} NAME_WE)
  add_test(NAME e2e_sound_levels_chart_${name}
    COMMAND ${LEVELS_E2E} chart $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} ${chart} ${start} ${seconds})
  set_tests_properties(e2e_sound_levels_chart_${name} PROPERTIES TIMEOUT 300)
endforeach()

add_test(NAME e2e_sound_levels_loud_midi_file_is_held_below_the_ceiling
  COMMAND ${LEVELS_E2E} loud-midi $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} $<TARGET_FILE:midigen>
    ${CMAKE_SOURCE_DIR}/content/songs/paper_lanterns.tune)
add_test(NAME e2e_sound_levels_tutorial COMMAND ${LEVELS_E2E} tutorial $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR})
add_test(NAME e2e_sound_levels_result_fanfare
  COMMAND ${LEVELS_E2E} fanfare $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR} Classics/drunken_sailor.tam 94)
set_tests_properties(e2e_sound_levels_tutorial e2e_sound_levels_result_fanfare
  e2e_sound_levels_loud_midi_file_is_held_below_the_ceiling PROPERTIES TIMEOUT 300)
