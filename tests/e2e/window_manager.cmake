# The game under a real window manager (openbox) on a virtual X server: full screen and in a
# window at two screen sizes, the close button, a focus change during play, and the switches
# between full screen and a window (Alt+Enter and the window manager's own). See
# window_manager.sh.
add_executable(x_window_tool ${CMAKE_CURRENT_SOURCE_DIR}/e2e/x_window_tool.cpp)
target_link_libraries(x_window_tool PRIVATE PkgConfig::X11 PkgConfig::CAIRO)
add_dependencies(tambala_tests x_window_tool)

set(WM_OUT ${CMAKE_BINARY_DIR}/e2e/window_manager)
foreach(screen IN ITEMS 1280x960 1920x1080)
  foreach(mode IN ITEMS fullscreen windowed)
    add_test(NAME e2e_window_manager_${mode}_${screen}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_manager.sh ${mode} $<TARGET_FILE:tambala>
        $<TARGET_FILE:x_window_tool> ${WM_OUT})
    set_tests_properties(e2e_window_manager_${mode}_${screen} PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE
      ENVIRONMENT "XVFB_SCREEN=${screen}x24;TAMBALA_DATA=${TAMBALA_DATA_DIR}")
  endforeach()
endforeach()
# The easy edition in a window: its own title ("Tambala Easy") and its own settings.
add_test(NAME e2e_window_manager_windowed_easy_edition_names_itself
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_manager.sh windowed $<TARGET_FILE:tambala-easy>
    $<TARGET_FILE:x_window_tool> ${WM_OUT})
set_tests_properties(e2e_window_manager_windowed_easy_edition_names_itself PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE
  ENVIRONMENT "XVFB_SCREEN=1280x960x24;TAMBALA_DATA=${TAMBALA_DATA_DIR}")
add_test(NAME e2e_window_manager_alt_enter_and_its_own_switch_change_the_mode
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_manager.sh switch $<TARGET_FILE:tambala>
    $<TARGET_FILE:x_window_tool> ${WM_OUT})
set_tests_properties(e2e_window_manager_alt_enter_and_its_own_switch_change_the_mode PROPERTIES TIMEOUT 240
  RUN_SERIAL TRUE ENVIRONMENT "XVFB_SCREEN=1280x960x24;TAMBALA_DATA=${TAMBALA_DATA_DIR}")
add_test(NAME e2e_window_manager_focus_change_ends_the_song
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with_xvfb.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_manager.sh focus $<TARGET_FILE:tambala>
    $<TARGET_FILE:x_window_tool> ${WM_OUT} ${TAMBALA_DATA_DIR}/Album/Classics/ode_to_joy.tam)
set_tests_properties(e2e_window_manager_focus_change_ends_the_song PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE
  ENVIRONMENT "XVFB_SCREEN=1280x960x24;TAMBALA_DATA=${TAMBALA_DATA_DIR}")
