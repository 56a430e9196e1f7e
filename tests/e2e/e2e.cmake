# End-to-end runs of the real program, headless on the test clock.
set(E2E_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(E2E_OUT ${CMAKE_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${E2E_OUT} ${E2E_OUT}/empty-data)
# Each run gets its own runtime folder: runs in parallel must not see each other as a first copy.
function(e2e_env out name)
  file(MAKE_DIRECTORY ${E2E_OUT}/runtime-${name})
  set(${out} "XDG_RUNTIME_DIR=${E2E_OUT}/runtime-${name};XDG_CONFIG_HOME=${E2E_OUT}/config-${name};XDG_DATA_HOME=${E2E_OUT}/share" PARENT_SCOPE)
endfunction()

foreach(edition IN ITEMS tambala tambala-easy)
  add_test(NAME e2e_${edition}_main_menu_then_f8
    COMMAND ${E2E_DIR}/run_expect.sh 1 --file ${E2E_OUT}/${edition}_main_menu.png --
      $<TARGET_FILE:${edition}> --headless --test-clock --script ${E2E_OUT}/${edition}_main_menu.script
    WORKING_DIRECTORY ${E2E_OUT})
  file(READ ${E2E_DIR}/main_menu.script script_text)
  string(REPLACE "main_menu_e2e.png" "${E2E_OUT}/${edition}_main_menu.png" script_text "${script_text}")
  file(WRITE ${E2E_OUT}/${edition}_main_menu.script "${script_text}")
  e2e_env(env ${edition}-menu)
  set_tests_properties(e2e_${edition}_main_menu_then_f8 PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
endforeach()

add_test(NAME e2e_missing_pack_is_fatal
  COMMAND ${E2E_DIR}/run_expect.sh 1 --stderr "Missing Bitmap pal0.bmp" --
    $<TARGET_FILE:tambala> --headless --test-clock)
e2e_env(env missing-pack)
set_tests_properties(e2e_missing_pack_is_fatal PROPERTIES
  ENVIRONMENT "${env};TAMBALA_DATA=${E2E_OUT}/empty-data" TIMEOUT 60)

file(WRITE ${E2E_OUT}/broken-data/Common/Global.bin "this is not a pack")
add_test(NAME e2e_broken_pack_is_fatal
  COMMAND ${E2E_DIR}/run_expect.sh 1 --stderr "Missing Bitmap pal0.bmp" --
    $<TARGET_FILE:tambala> --headless --test-clock)
e2e_env(env broken-pack)
set_tests_properties(e2e_broken_pack_is_fatal PROPERTIES
  ENVIRONMENT "${env};TAMBALA_DATA=${E2E_OUT}/broken-data" TIMEOUT 60)

add_test(NAME e2e_options
  COMMAND ${E2E_DIR}/run_expect.sh 2 --stderr "unknown option" -- $<TARGET_FILE:tambala> --bogus)
add_test(NAME e2e_version_texts
  COMMAND sh -c "$<TARGET_FILE:tambala> --version | grep -qx 'Tambala 1.0P' && $<TARGET_FILE:tambala-easy> --version | grep -qx 'Tambala 1.0Easy'")

# A second copy raises the first and ends at once with 0; the first keeps running.
file(WRITE ${E2E_OUT}/long_wait.script "wait-ms 8000\nquit\n")
add_test(NAME e2e_second_copy_exits_with_zero
  COMMAND sh -c "$<TARGET_FILE:tambala> --headless --script ${E2E_OUT}/long_wait.script & first=$!; sleep 2; $<TARGET_FILE:tambala> --headless --test-clock; code=$?; kill -0 $first; alive=$?; kill $first; wait $first; test $code -eq 0 && test $alive -eq 0")
set_tests_properties(e2e_second_copy_exits_with_zero PROPERTIES
  ENVIRONMENT "XDG_RUNTIME_DIR=${E2E_OUT}/runtime-second;TAMBALA_DATA=${TAMBALA_DATA_DIR}" TIMEOUT 60)
file(MAKE_DIRECTORY ${E2E_OUT}/runtime-second)
