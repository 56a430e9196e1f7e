# The kit's bitmap fonts: fontgen renders them from the DejaVu fonts (fonts-dejavu-core) as the
# font list in this folder says, into the pack staging folder. A preview picture of all of them
# lands beside the build's content for people to look at.
set(tambala_font_names EngOnly8.fnt EngOnly20.fnt EngOnly40.fnt EngOnly16.fnt EngOnly14.fnt EngOnly13.fnt)
list(TRANSFORM tambala_font_names PREPEND ${TAMBALA_PACK_STAGING}/ OUTPUT_VARIABLE tambala_font_outputs)
set(tambala_font_preview ${CMAKE_BINARY_DIR}/content/kit_fonts_preview.png)

add_custom_command(
  OUTPUT ${tambala_font_outputs}
  BYPRODUCTS ${tambala_font_preview}
  COMMAND fontgen --out-dir ${TAMBALA_PACK_STAGING} --preview ${tambala_font_preview} --scale 3
          ${CMAKE_CURRENT_LIST_DIR}/kit_fonts.txt
  DEPENDS fontgen ${CMAKE_CURRENT_LIST_DIR}/kit_fonts.txt
  COMMENT "Rendering the kit fonts"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_PACK_FILES ${tambala_font_outputs})

if(NOT TARGET packtool)
  add_custom_target(kit_fonts ALL DEPENDS ${tambala_font_outputs})
endif()
