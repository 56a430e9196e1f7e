# Runs the seed writer WRITER with command lines it must refuse, each in an empty scratch folder
# of its own under $TMPDIR (or /tmp): it must end with a non-zero status, print its usage line
# and make nothing (no folder named after the option).
#   cmake -DWRITER=<path of a seed writer> -P seed_writer_refuses_options.cmake
if(NOT WRITER)
  message(FATAL_ERROR "usage: cmake -DWRITER=<seed writer> -P seed_writer_refuses_options.cmake")
endif()
set(temp /tmp)
if(IS_ABSOLUTE "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
endif()

# One command line a case; '|' separates its arguments.
set(cases "--help" "-h" "--folder=corpus" "-" "one|two" "")
set(failures "")
foreach(case IN LISTS cases)
  string(RANDOM LENGTH 16 suffix)
  set(scratch "${temp}/tambala-seed-options-${suffix}")
  file(MAKE_DIRECTORY "${scratch}")
  string(REPLACE "|" ";" arguments "${case}")
  execute_process(COMMAND "${WRITER}" ${arguments} WORKING_DIRECTORY "${scratch}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB made LIST_DIRECTORIES true RELATIVE "${scratch}" "${scratch}/*" "${scratch}/.*")
  file(REMOVE_RECURSE "${scratch}")
  if(status EQUAL 0)
    string(APPEND failures "  '${case}': exit status 0\n")
  endif()
  if(NOT err MATCHES "usage: [^ \n]+ <folder>")
    string(APPEND failures "  '${case}': no usage line on standard error (it printed '${err}')\n")
  endif()
  if(made)
    string(APPEND failures "  '${case}': made ${made}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${WRITER} accepted command lines it does not know:\n${failures}")
endif()
