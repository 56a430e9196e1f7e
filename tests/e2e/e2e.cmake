# End-to-end runs of the real program, headless on the test clock. Every run goes through
# private_home.sh: fresh per-user folders of its own (configuration, data, cache, runtime),
# never the real home, the build's program directory or another run's files.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(E2E_OUT ${CMAKE_BINARY_DIR}/e2e)
set(E2E_PRIVATE ${E2E_DIR}/private_home.sh)
file(MAKE_DIRECTORY ${E2E_OUT} ${E2E_OUT}/empty-data)

foreach(edition IN ITEMS tambala tambala-easy)
  add_test(NAME e2e_${edition}_main_menu_then_f8
    COMMAND ${E2E_PRIVATE} ${E2E_DIR}/run_clean.sh 0 --file ${E2E_OUT}/${edition}_main_menu.png --
      $<TARGET_FILE:${edition}> --headless --test-clock --script ${E2E_OUT}/${edition}_main_menu.script
    WORKING_DIRECTORY ${E2E_OUT})
  file(READ ${E2E_DIR}/main_menu.script script_text)
  string(REPLACE "main_menu_e2e.png" "${E2E_OUT}/${edition}_main_menu.png" script_text "${script_text}")
  file(WRITE ${E2E_OUT}/${edition}_main_menu.script "${script_text}")
  set_tests_properties(e2e_${edition}_main_menu_then_f8 PROPERTIES TIMEOUT 120)
endforeach()

add_test(NAME e2e_missing_pack_is_fatal
  COMMAND ${E2E_PRIVATE} ${E2E_DIR}/run_clean.sh 1 --stderr "Missing Bitmap pal0.bmp" --
    $<TARGET_FILE:tambala> --headless --test-clock)
set_tests_properties(e2e_missing_pack_is_fatal PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${E2E_OUT}/empty-data" TIMEOUT 60)

file(WRITE ${E2E_OUT}/broken-data/Common/Global.bin "this is not a pack")
add_test(NAME e2e_broken_pack_is_fatal
  COMMAND ${E2E_PRIVATE} ${E2E_DIR}/run_clean.sh 1 --stderr "Missing Bitmap pal0.bmp" --
    $<TARGET_FILE:tambala> --headless --test-clock)
set_tests_properties(e2e_broken_pack_is_fatal PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${E2E_OUT}/broken-data" TIMEOUT 60)

add_test(NAME e2e_options
  COMMAND ${E2E_PRIVATE} ${E2E_DIR}/run_clean.sh 2 --stderr "unknown option" -- $<TARGET_FILE:tambala> --bogus)
add_test(NAME e2e_version_texts
  COMMAND ${E2E_PRIVATE} sh -c "$<TARGET_FILE:tambala> --version | grep -qx 'Tambala 1.0P' && $<TARGET_FILE:tambala-easy> --version | grep -qx 'Tambala 1.0Easy'")

# A second copy raises the first and ends at once with 0; the first keeps running. Both share
# the one private runtime folder of this run.
file(WRITE ${E2E_OUT}/long_wait.script "wait-ms 8000\nquit\n")
add_test(NAME e2e_second_copy_exits_with_zero
  COMMAND ${E2E_PRIVATE} sh -c "$<TARGET_FILE:tambala> --headless --script ${E2E_OUT}/long_wait.script & first=$!; sleep 2; $<TARGET_FILE:tambala> --headless --test-clock; code=$?; kill -0 $first; alive=$?; kill $first; wait $first; test $code -eq 0 && test $alive -eq 0")
set_tests_properties(e2e_second_copy_exits_with_zero PROPERTIES
  ENVIRONMENT "TAMBALA_DATA=${TAMBALA_DATA_DIR}" TIMEOUT 60)

# Where a player's files go: a read-only program directory at a path with blanks and Hangul,
# and both editions playing side by side (see user_folders.sh).
set(E2E_SONG Album/Classics/drunken_sailor.tam)
set(E2E_SONG_SECONDS 93)
add_test(NAME e2e_read_only_program_directory
  COMMAND ${E2E_PRIVATE} ${E2E_DIR}/user_folders.sh read-only-program $<TARGET_FILE:tambala>
    ${TAMBALA_DATA_DIR} ${E2E_SONG} ${E2E_SONG_SECONDS})
add_test(NAME e2e_two_editions_side_by_side
  COMMAND ${E2E_PRIVATE} ${E2E_DIR}/user_folders.sh two-editions $<TARGET_FILE:tambala> $<TARGET_FILE:tambala-easy>
    ${TAMBALA_DATA_DIR} ${E2E_SONG} ${E2E_SONG_SECONDS})
set_tests_properties(e2e_read_only_program_directory e2e_two_editions_side_by_side PROPERTIES TIMEOUT 300)
