# The game on a Wayland session (weston nested in a virtual X server, both displays set): it
# draws on Wayland full screen and in a window, SDL_VIDEODRIVER still chooses, and X11 is the
# fallback when no compositor answers. See wayland_session.sh; the screen shots go to
# build/e2e/wayland.
foreach(mode IN ITEMS fullscreen windowed x11-chosen no-compositor)
  add_test(NAME e2e_wayland_session_${mode}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
      ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wayland_session.sh ${mode} $<TARGET_FILE:tambala>
      $<TARGET_FILE:x_window_tool> ${CMAKE_BINARY_DIR}/e2e/wayland)
  set_tests_properties(e2e_wayland_session_${mode} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77
    ENVIRONMENT "XVFB_SCREEN=1280x1024x24;TAMBALA_DATA=${TAMBALA_DATA_DIR}")
endforeach()
