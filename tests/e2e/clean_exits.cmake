# End-to-end runs: the temporary folder, fatal ends, termination signals and what dead runs left.
# Every run gets private XDG folders, its own runtime folder and, where it matters, its own
# cache and TMPDIR.
set(CLEAN_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(CLEAN_OUT ${CMAKE_BINARY_DIR}/e2e/clean)
file(MAKE_DIRECTORY ${CLEAN_OUT} ${CLEAN_OUT}/empty-data)

# clean_env(out name): private runtime, config, data, cache and TMPDIR folders for run `name`.
function(clean_env out name)
  set(root ${CLEAN_OUT}/${name})
  file(MAKE_DIRECTORY ${root}/runtime ${root}/tmp)
  set(${out} "XDG_RUNTIME_DIR=${root}/runtime;XDG_CONFIG_HOME=${root}/config;XDG_DATA_HOME=${root}/share;XDG_CACHE_HOME=${root}/cache;TMPDIR=${root}/tmp" PARENT_SCOPE)
endfunction()

# With the runtime folder missing (common after su) the temporary files go to the cache, and
# files of the same names in the working directory are left alone.
set(root ${CLEAN_OUT}/fallback)
file(MAKE_DIRECTORY ${root}/work)
file(WRITE ${root}/menu.script "wait 5\nkey Enter\nwait 60\nshot ${root}/menu.png\nkey F8\nwait 60\n")
add_test(NAME e2e_temp_fallback_leaves_the_working_directory_alone
  COMMAND ${CLEAN_SCRIPTS}/run_clean.sh 0
    --write ${root}/work/global.tmp "mine\\n" --write ${root}/work/mid.tmp "mine\\n" --write ${root}/work/inf.tmp "mine\\n"
    --unchanged ${root}/work/global.tmp --unchanged ${root}/work/mid.tmp --unchanged ${root}/work/inf.tmp
    --file ${root}/menu.png --no-temp-folders ${root}/cache/tambala --empty-tree ${root}/cache --
    $<TARGET_FILE:tambala> --headless --test-clock --script ${root}/menu.script
  WORKING_DIRECTORY ${root}/work)
set_tests_properties(e2e_temp_fallback_leaves_the_working_directory_alone PROPERTIES TIMEOUT 120 ENVIRONMENT
  "XDG_RUNTIME_DIR=${root}/no-such-runtime;XDG_CONFIG_HOME=${root}/config;XDG_DATA_HOME=${root}/share;XDG_CACHE_HOME=${root}/cache;TMPDIR=${root}/no-such-tmp")

# No private folder anywhere: a clear fatal text, and still nothing written in the working
# directory.
set(root ${CLEAN_OUT}/no-folder)
file(MAKE_DIRECTORY ${root}/work)
file(WRITE ${root}/quit.script "wait 5\nquit\n")
add_test(NAME e2e_no_private_folder_is_fatal
  COMMAND ${CLEAN_SCRIPTS}/run_clean.sh 1 --stderr "The temporary files could not be written"
    --write ${root}/work/global.tmp "mine\\n" --unchanged ${root}/work/global.tmp --
    $<TARGET_FILE:tambala> --headless --test-clock --script ${root}/quit.script
  WORKING_DIRECTORY ${root}/work)
set_tests_properties(e2e_no_private_folder_is_fatal PROPERTIES TIMEOUT 60 ENVIRONMENT
  "XDG_RUNTIME_DIR=${root}/no-such-runtime;XDG_CONFIG_HOME=${root}/config;XDG_DATA_HOME=${root}/share;XDG_CACHE_HOME=${root}/work/global.tmp/cache;TMPDIR=${root}/no-such-tmp")

# A fatal error removes the temporary folder too.
clean_env(env fatal)
add_test(NAME e2e_fatal_error_leaves_no_temporary_folder
  COMMAND ${CLEAN_SCRIPTS}/run_clean.sh 1 --stderr "Missing Bitmap pal0.bmp"
    --no-temp-folders ${CLEAN_OUT}/fatal/runtime -- $<TARGET_FILE:tambala> --headless --test-clock)
set_tests_properties(e2e_fatal_error_leaves_no_temporary_folder PROPERTIES TIMEOUT 60
  ENVIRONMENT "${env};TAMBALA_DATA=${CLEAN_OUT}/empty-data")

# A temporary folder that cannot take the files (here: a file size limit of 1 KB, below the
# palette bitmap) is named as such, not as a missing bitmap.
clean_env(env full)
add_test(NAME e2e_unwritable_temporary_files_are_named
  COMMAND ${CLEAN_SCRIPTS}/run_clean.sh 1 --stderr "The temporary files could not be written to ${CLEAN_OUT}/full/runtime/tambala-"
    --no-temp-folders ${CLEAN_OUT}/full/runtime --
    sh -c "trap '' XFSZ; ulimit -f 1; exec \"$0\" --headless --test-clock" $<TARGET_FILE:tambala>)
set_tests_properties(e2e_unwritable_temporary_files_are_named PROPERTIES TIMEOUT 60 ENVIRONMENT "${env}")

# SIGTERM, SIGHUP and SIGINT end a real-time run through the normal shutdown: exit code 0, the
# settings saved (the player's name kept, the values of the run written), no temporary folder.
foreach(case IN ITEMS "TERM;menu" "HUP;menu" "INT;menu" "TERM;play" "INT;play")
  list(GET case 0 signal)
  list(GET case 1 where)
  set(name sig${signal}-${where})
  string(TOLOWER ${name} name)
  clean_env(env ${name})
  set(root ${CLEAN_OUT}/${name})
  set(settings ${root}/config/tambala/settings)
  if(where STREQUAL "menu")
    file(WRITE ${root}/run.script "wait 5\nkey Enter\nwait 60\nshot ${root}/ready.png\nwait-ms 600000\nquit\n")
    set(args --headless --script ${root}/run.script)
    set(volume 50)
  else()
    # A key leaves the loading stage (once it says the load is complete: the soundfont loads
    # while the screen moves, so the first key comes late); in play the right arrow turns the
    # volume up by 5, twice.
    file(WRITE ${root}/run.script
      "wait 600\nkey Right\nwait 300\nkey Right\nwait 10\nkey Right\nwait 10\nshot ${root}/ready.png\nwait-ms 600000\nquit\n")
    set(args --headless --play ${TAMBALA_DATA_DIR}/Album/Classics/ode_to_joy.tam --part mix --autoplay
      --script ${root}/run.script)
    set(volume 60)
  endif()
  add_test(NAME e2e_sig${signal}_in_${where}_shuts_down_normally
    COMMAND ${CLEAN_SCRIPTS}/run_clean.sh 0
      --write ${settings} "USERID string \"SIG${signal}\"\\nVOLUME dword 50\\n"
      --signal ${signal} ${root}/ready.png
      --has ${settings} "USERID string \"SIG${signal}\"" --has ${settings} "VOLUME dword ${volume}"
      --has ${settings} "SPEED dword 10"
      --no-temp-folders ${root}/runtime --
      $<TARGET_FILE:tambala> ${args})
  set_tests_properties(e2e_sig${signal}_in_${where}_shuts_down_normally PROPERTIES TIMEOUT 180 ENVIRONMENT "${env}")
endforeach()

# A run killed with SIGKILL leaves its folder; the next start removes it, and nothing of a copy
# that still runs (the other edition).
clean_env(env leftovers)
add_test(NAME e2e_leftovers_of_killed_runs_are_removed
  COMMAND ${CLEAN_SCRIPTS}/leftovers_run.sh $<TARGET_FILE:tambala> $<TARGET_FILE:tambala-easy> ${CLEAN_OUT}/leftovers)
set_tests_properties(e2e_leftovers_of_killed_runs_are_removed PROPERTIES TIMEOUT 240 ENVIRONMENT "${env}")

# The X server takes the window away from a real windowed run: the connection is killed (as
# xkill does) or another client destroys the window. Either way the settings of the run are
# saved and no temporary folder stays; a destroyed window ends through the normal shutdown.
add_executable(x_destroy_window ${CLEAN_SCRIPTS}/x_destroy_window.cpp)
target_link_libraries(x_destroy_window PRIVATE PkgConfig::X11)
add_dependencies(tambala_tests x_destroy_window)
foreach(how IN ITEMS kill destroy)
  set(name x-${how})
  clean_env(env ${name})
  set(root ${CLEAN_OUT}/${name})
  set(settings ${root}/config/tambala/settings)
  file(WRITE ${root}/run.script "wait 5\nkey Enter\nwait 60\nshot ${root}/ready.png\nwait-ms 600000\nquit\n")
  if(how STREQUAL "kill")
    set(lose kill)
  else()
    set(lose $<TARGET_FILE:x_destroy_window>)
  endif()
  add_test(NAME e2e_window_lost_by_${how}_saves_the_settings
    COMMAND ${CLEAN_SCRIPTS}/with_xvfb.sh ${CLEAN_SCRIPTS}/run_clean.sh 0
      --write ${settings} "USERID string \"X${how}\"\\nVOLUME dword 50\\n"
      --x-lose ${lose} ${root}/ready.png
      --has ${settings} "USERID string \"X${how}\"" --has ${settings} "SPEED dword 10"
      --no-temp-folders ${root}/runtime --
      $<TARGET_FILE:tambala> --windowed --script ${root}/run.script)
  set_tests_properties(e2e_window_lost_by_${how}_saves_the_settings PROPERTIES TIMEOUT 180
    ENVIRONMENT "${env};SDL_VIDEODRIVER=x11;SDL_AUDIODRIVER=dummy")
endforeach()
