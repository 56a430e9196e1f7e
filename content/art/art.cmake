# The pictures of the opening and the main menu, and the master palette picture: drawn by our
# artgen tool from the palette source in this folder, written into the pack staging folder.
set(tambala_art_pictures
  pal0.bmp DW_LOGO.bmp bgmain.bmp main_cursor.bmp logo.bmp logo2.bmp logo3.bmp
  main_btn_0.bmp main_btn_1.bmp main_btn_2.bmp main_btn_3.bmp main_btn_4.bmp)
foreach(frame RANGE 1 40)
  if(frame LESS 10)
    list(APPEND tambala_art_pictures TAM_LOGO000${frame}.bmp)
  else()
    list(APPEND tambala_art_pictures TAM_LOGO00${frame}.bmp)
  endif()
endforeach()
list(TRANSFORM tambala_art_pictures PREPEND ${TAMBALA_PACK_STAGING}/ OUTPUT_VARIABLE tambala_art_outputs)

file(GLOB tambala_art_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.txt)
add_custom_command(
  OUTPUT ${tambala_art_outputs}
  COMMAND artgen --out ${TAMBALA_PACK_STAGING} --palette ${CMAKE_CURRENT_LIST_DIR}/palette.txt
  DEPENDS artgen ${tambala_art_sources}
  COMMENT "Drawing the opening and main menu pictures"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_PACK_FILES ${tambala_art_outputs})

# Without the pack tool nothing would ask for the pictures; build them on their own then.
if(NOT TARGET packtool)
  add_custom_target(art_pictures ALL DEPENDS ${tambala_art_outputs})
endif()
