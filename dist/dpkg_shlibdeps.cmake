# Read by cpack before it makes the Debian packages: adds the shared libraries the programs of
# each package need (dpkg-shlibdeps on the built programs) to that package's Depends.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT TAMBALA_SHLIBDEPS_DONE)
  set(TAMBALA_SHLIBDEPS_DONE TRUE)
  include(${CPACK_TAMBALA_SHLIBDEPS_PROGRAMS})
  find_program(TAMBALA_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
  # dpkg-shlibdeps wants to run in a source package's folder: an empty debian/control will do.
  set(work ${CPACK_PACKAGE_DIRECTORY}/shlibdeps)
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "")
  foreach(component IN ITEMS GAME RANKD)
    execute_process(COMMAND ${TAMBALA_DPKG_SHLIBDEPS} -O ${TAMBALA_${component}_PROGRAMS}
      WORKING_DIRECTORY ${work}
      OUTPUT_VARIABLE found
      ERROR_VARIABLE complaint
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
      message(FATAL_ERROR "dpkg-shlibdeps failed on ${TAMBALA_${component}_PROGRAMS}: ${complaint}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
    string(STRIP "${found}" found)
    if(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS)
      set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${CPACK_DEBIAN_${component}_PACKAGE_DEPENDS}, ${found}")
    else()
      set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${found}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${work})
endif()
