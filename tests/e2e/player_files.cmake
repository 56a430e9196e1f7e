# End-to-end runs about the places the program reads and writes for a player: what someone
# put there in place of a file, and a file system that is full.
set(PLAYER_FILES_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(PLAYER_FILES_OUT ${CMAKE_BINARY_DIR}/e2e/player-files)
file(MAKE_DIRECTORY ${PLAYER_FILES_OUT})

# A full runtime folder: the temporary files go to the next place, the program starts.
add_test(NAME e2e_full_runtime_folder_is_passed_over
  COMMAND ${PLAYER_FILES_E2E}/private_home.sh ${PLAYER_FILES_E2E}/full_runtime.sh $<TARGET_FILE:tambala>
    ${PLAYER_FILES_OUT}/full-runtime)
set_tests_properties(e2e_full_runtime_folder_is_passed_over PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR}")

# FIFOs in place of the player's files: the program starts, and a SIGTERM ends it.
add_test(NAME e2e_fifos_in_place_of_player_files_block_nothing
  COMMAND ${PLAYER_FILES_E2E}/private_home.sh ${PLAYER_FILES_E2E}/fifo_player_files.sh
    ${PLAYER_FILES_E2E}/run_clean.sh $<TARGET_FILE:tambala> ${PLAYER_FILES_OUT}/fifos)
set_tests_properties(e2e_fifos_in_place_of_player_files_block_nothing PROPERTIES TIMEOUT 180
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR};SDL_AUDIODRIVER=dummy")

# A damaged song-cache entry: --play of its MIDI file compiles it again and plays it.
add_test(NAME e2e_damaged_song_cache_entry_is_compiled_again
  COMMAND ${PLAYER_FILES_E2E}/private_home.sh ${PLAYER_FILES_E2E}/damaged_song_cache.sh $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${PLAYER_FILES_OUT}/damaged-cache)
set_tests_properties(e2e_damaged_song_cache_entry_is_compiled_again PROPERTIES TIMEOUT 300
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR}")
