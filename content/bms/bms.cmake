# The Be-Music Script charts: chartgen makes each chart and its key sounds from a chart source
# in this folder (<name>.chart, which names a composition of content/songs and how the chart
# uses it) into its song folder below the program directory's BMAlbum. Two songs sit in a pack
# folder and one in a folder of its own, so that the library lists the pack and the single
# folder (each has a sub-folder) and every chart one level above its song folder. BMAlbum is
# made afresh as a whole, so nothing of an older chart stays behind.
set(tambala_bms_source ${CMAKE_CURRENT_LIST_DIR})

# chart source | chart file | song folder below BMAlbum
set(tambala_bms_charts
  "neon_circuit.chart|neon_circuit.bms|Brasswood Pack/Neon Circuit"
  "blue_alley.chart|blue_alley.bme|Brasswood Pack/Blue Alley Walk"
  "greensleeves.chart|greensleeves.bms|Solo/Greensleeves")

set(tambala_bms_outputs)
set(tambala_bms_commands)
set(tambala_bms_depends)
foreach(tambala_bms_line IN LISTS tambala_bms_charts)
  string(REPLACE "|" ";" tambala_bms_fields "${tambala_bms_line}")
  list(GET tambala_bms_fields 0 bms_source)
  list(GET tambala_bms_fields 1 bms_chart)
  list(GET tambala_bms_fields 2 bms_folder)
  set(bms_out_dir "${TAMBALA_DATA_DIR}/BMAlbum/${bms_folder}")
  list(APPEND tambala_bms_outputs ${bms_out_dir}/${bms_chart})
  list(APPEND tambala_bms_commands COMMAND chartgen --out ${bms_out_dir} ${tambala_bms_source}/${bms_source})
  # The chart source and the composition it names.
  file(STRINGS ${tambala_bms_source}/${bms_source} bms_composition REGEX "^composition ")
  string(REGEX REPLACE "^composition +" "" bms_composition "${bms_composition}")
  list(APPEND tambala_bms_depends ${tambala_bms_source}/${bms_source} ${tambala_bms_source}/${bms_composition})
endforeach()

add_custom_command(
  OUTPUT ${tambala_bms_outputs}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TAMBALA_DATA_DIR}/BMAlbum
  ${tambala_bms_commands}
  DEPENDS chartgen ${tambala_bms_depends}
  COMMENT "Making the Be-Music Script charts and their key sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${tambala_bms_outputs})
