# The pictures of the opening, the main menu, the game, select, loading and result screens, the
# palette pictures and the mascots' charinfo.ini: made by our artgen tool from the palette
# source in this folder, written into the pack staging folder.
# Appends <prefix><n><suffix> for n = first..last to the list, n written with at least `digits`
# digits (leading zeros).
function(tambala_append_numbered list prefix first last digits suffix)
  set(names ${${list}})
  foreach(n RANGE ${first} ${last})
    string(LENGTH "${n}" length)
    set(zeros "")
    if(length LESS digits)
      math(EXPR missing "${digits} - ${length}")
      string(REPEAT "0" ${missing} zeros)
    endif()
    list(APPEND names ${prefix}${zeros}${n}${suffix})
  endforeach()
  set(${list} ${names} PARENT_SCOPE)
endfunction()

set(tambala_art_pictures
  pal0.bmp DW_LOGO.bmp bgmain.bmp main_cursor.bmp logo.bmp logo2.bmp logo3.bmp
  main_btn_0.bmp main_btn_1.bmp main_btn_2.bmp main_btn_3.bmp main_btn_4.bmp)
tambala_append_numbered(tambala_art_pictures TAM_LOGO 1 40 4 .bmp)
# The game screen: character palettes, background, plates, meters, keys, beams, instruments,
# and the eight mascots with their frames and charinfo.ini.
list(APPEND tambala_art_pictures bggame.bmp balloon.bmp game_graph.bmp game_graph2.bmp
  Fun_aa0.bmp Fun_aa1.bmp Fun_aa2.bmp Fun_ab0.bmp Fun_ab1.bmp Fun_ac0.bmp Fun_ac1.bmp
  Fun_ac2.bmp Fun_ad0.bmp Practice.bmp Pause.bmp charinfo.ini)
foreach(n RANGE 1 7)
  list(APPEND tambala_art_pictures pal${n}.bmp)
endforeach()
foreach(n RANGE 0 6)
  list(APPEND tambala_art_pictures Key_o${n}.bmp Key_n${n}.bmp)
endforeach()
foreach(n RANGE 0 4)
  list(APPEND tambala_art_pictures BAR${n}.bmp)
endforeach()
foreach(n RANGE 0 7)
  list(APPEND tambala_art_pictures Eq_level${n}.bmp)
endforeach()
foreach(n RANGE 0 13)
  list(APPEND tambala_art_pictures Inst${n}.bmp)
endforeach()
foreach(character RANGE 0 7)
  tambala_append_numbered(tambala_art_pictures C0${character} 0 12 2 .bmp)
endforeach()
# The select screen, the loading screen and the result screen.
list(APPEND tambala_art_pictures bgselect.bmp select_cursor.bmp MODECD00.bmp MODECD01.bmp
  BMX_ICONBG.bmp RANKING_ICON.bmp select_instmode.bmp select_synthmode.bmp bgpre.bmp
  bgpost.bmp Post_cursor.bmp post_score_bar.bmp post_send_button.bmp post_record_button.bmp
  post_send_back.bmp post_send_back1.bmp post_send_check.bmp post_send_ok.bmp post_send_cancel.bmp)
foreach(n RANGE 0 3)
  list(APPEND tambala_art_pictures sel_btn_${n}.bmp post_btn${n}.bmp)
endforeach()
tambala_append_numbered(tambala_art_pictures Level 1 10 2 .bmp)
foreach(n RANGE 0 4)
  list(APPEND tambala_art_pictures BMX_ICON0${n}.bmp)
endforeach()
# The credits page and its table.
list(APPEND tambala_art_pictures bgcredit.bmp credit.ini)
# The tutorial: its captions, the screens it shows and the pieces of the select screen.
list(APPEND tambala_art_pictures TUT_EVENT_101.bmp TUT_EVENT_301A.bmp TUT_EVENT_401a.bmp
  TUT_EVENT_401.bmp TUT_EVENT_501a.bmp TUT_EVENT_601a.bmp TUT_EVENT_601.bmp TUT_EVENT_701a.bmp
  TUT_EVENT_701.bmp TUT_EVENT_801a.bmp TUT_EVENT_801.bmp)
foreach(n RANGE 0 5)
  list(APPEND tambala_art_pictures TUT_EVENT_20${n}.bmp)
endforeach()
foreach(n RANGE 0 9)
  list(APPEND tambala_art_pictures TUT_EVENT_30${n}.bmp)
endforeach()
foreach(n RANGE 0 7)
  list(APPEND tambala_art_pictures TUT_EVENT_50${n}.bmp)
endforeach()
tambala_append_numbered(tambala_art_pictures TUT_EVENT_3i 0 25 2 .bmp)
# The options screen and its dialogs.
list(APPEND tambala_art_pictures bgoption.bmp option_cursor.bmp option_btn0.bmp option_guage.bmp
  option_speed.bmp option_volume.bmp option_port.bmp option_key.bmp option_rank.bmp)
foreach(n RANGE 0 3)
  list(APPEND tambala_art_pictures opt_speed${n}.bmp opt_volume${n}.bmp opt_midi${n}.bmp opt_key${n}.bmp
    opt_rank${n}.bmp option_speed_btn${n}.bmp option_vol_btn${n}.bmp)
endforeach()
foreach(n RANGE 0 2)
  list(APPEND tambala_art_pictures option_key_btn${n}.bmp option_rank_btn${n}.bmp)
endforeach()
list(APPEND tambala_art_pictures option_port_btn0.bmp option_port_btn1.bmp)
foreach(n RANGE 0 3)
  list(APPEND tambala_art_pictures opt_latency${n}.bmp)
endforeach()
# The latency screen the LATENCY item opens.
list(APPEND tambala_art_pictures bgcalib.bmp calib_lamp.bmp calib_tap.bmp calib_btn0.bmp calib_btn1.bmp
  calib_btn2.bmp)
list(TRANSFORM tambala_art_pictures PREPEND ${TAMBALA_PACK_STAGING}/ OUTPUT_VARIABLE tambala_art_outputs)

file(GLOB tambala_art_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.txt)
add_custom_command(
  OUTPUT ${tambala_art_outputs}
  COMMAND artgen --out ${TAMBALA_PACK_STAGING} --palette ${CMAKE_CURRENT_LIST_DIR}/palette.txt
  DEPENDS artgen ${tambala_art_sources}
  COMMENT "Drawing the pictures of every screen"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_PACK_FILES ${tambala_art_outputs})

# Without the pack tool nothing would ask for the pictures; build them on their own then.
if(NOT TARGET packtool)
  add_custom_target(art_pictures ALL DEPENDS ${tambala_art_outputs})
endif()

# The default skin of the skin play screen: plain pictures in skin/ below the program
# directory (not pack members), drawn by artgen in the master palette.
set(tambala_skin_pictures note.bmp lnote.bmp bggame.bmp)
foreach(n RANGE 0 6)
  list(APPEND tambala_skin_pictures bar${n}.bmp)
endforeach()
foreach(n RANGE 0 15)
  if(n LESS 10)
    list(APPEND tambala_skin_pictures note0${n}.bmp lnote0${n}.bmp)
  else()
    list(APPEND tambala_skin_pictures note${n}.bmp lnote${n}.bmp)
  endif()
endforeach()
list(TRANSFORM tambala_skin_pictures PREPEND ${TAMBALA_DATA_DIR}/skin/ OUTPUT_VARIABLE tambala_skin_outputs)
add_custom_command(
  OUTPUT ${tambala_skin_outputs}
  COMMAND artgen --skin --out ${TAMBALA_DATA_DIR}/skin --palette ${CMAKE_CURRENT_LIST_DIR}/palette.txt
  DEPENDS artgen ${tambala_art_sources}
  COMMENT "Drawing the default skin"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${tambala_skin_outputs})
