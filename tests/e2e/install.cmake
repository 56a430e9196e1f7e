# What the installation adds for the desktop: the desktop entries, the AppStream description
# and the manual pages, checked by Debian's own validators.
set(INSTALL_DIST ${CMAKE_SOURCE_DIR}/dist)
add_test(NAME install_desktop_entries_are_valid
  COMMAND desktop-file-validate ${INSTALL_DIST}/desktop/tambala.desktop ${INSTALL_DIST}/desktop/tambala-easy.desktop)
add_test(NAME install_desktop_entries_offer_play_in_a_window
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_actions.sh ${CMAKE_BINARY_DIR}
    ${INSTALL_DIST}/desktop/tambala.desktop ${INSTALL_DIST}/desktop/tambala-easy.desktop)
# The AppStream descriptions as the build makes them pass the pedantic validation: no issue but
# the note that the reserved top-level domain of their ids is not one the validator knows.
add_test(NAME install_metainfo_is_valid
  COMMAND sh -c "out=$(appstreamcli validate --no-net --pedantic \"$@\") || { echo \"$out\"; exit 1; }; echo \"$out\"; ! echo \"$out\" | grep -E '^ *[EWP]: |^ *I: ' | grep -v ' cid-maybe-not-rdns invalid[.]tambala[.]'"
    sh ${CMAKE_BINARY_DIR}/dist/metainfo/invalid.tambala.tambala.metainfo.xml
    ${CMAKE_BINARY_DIR}/dist/metainfo/invalid.tambala.tambala_easy.metainfo.xml)
# man prints every warning of groff (a bad request, a line it cannot fit) on standard error.
add_test(NAME install_manual_pages_render_without_warnings
  COMMAND sh -c "for page in \"$@\"; do out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \"$page\" 2>&1 >/dev/null); if [ -n \"$out\" ]; then echo \"$page: $out\"; exit 1; fi; done"
    sh ${INSTALL_DIST}/man/tambala.6 ${INSTALL_DIST}/man/tamc.1 ${INSTALL_DIST}/man/bmsinfo.1
    ${INSTALL_DIST}/man/tambala-rankd.8)

# The ranking server's systemd unit as installed: systemd-analyze verify accepts it, its
# sandboxing rates below 3.0 in systemd-analyze security, and its command line starts a server
# (see rankd_unit.sh). Skipped when systemd-analyze is missing.
add_test(NAME install_rankd_systemd_unit_verifies_and_is_sandboxed
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rankd_unit.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_rankd_systemd_unit_verifies_and_is_sandboxed PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)

# The Debian package: made from this build, unpacked into a scratch root and run from there
# (see debian_package.sh). Skipped when dpkg-deb or cpack is missing.
add_test(NAME e2e_debian_package_runs_from_a_scratch_root
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/debian_package.sh
    ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/main_menu.script)
# The hardening is checked where the build has it (not in a sanitizer's or a Debug build).
set_tests_properties(e2e_debian_package_runs_from_a_scratch_root PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
  ENVIRONMENT "TAMBALA_HARDENED=$<BOOL:${TAMBALA_HARDENED}>")
