# The Be-Music Script charts: each chart text in this folder is copied into its song folder below
# the program directory's BMAlbum, and soundgen renders its key sounds beside it from the chart's
# recipe file (<chart>_sounds.txt). Two songs sit in a pack folder and one in a folder of its
# own, so that the library lists the pack and the single folder (each has a sub-folder) and every
# chart one level above its song folder.
set(tambala_bms_source ${CMAKE_CURRENT_LIST_DIR})

# chart file | song folder below BMAlbum
set(tambala_bms_charts
  "night_drive.bme|Brasswood Pack/Night Drive"
  "pixel_parade.bms|Brasswood Pack/Pixel Parade"
  "lantern_steps.bms|Solo/Lantern Steps")

foreach(tambala_bms_line IN LISTS tambala_bms_charts)
  string(REPLACE "|" ";" tambala_bms_fields "${tambala_bms_line}")
  list(GET tambala_bms_fields 0 bms_chart)
  list(GET tambala_bms_fields 1 bms_folder)
  get_filename_component(bms_stem ${bms_chart} NAME_WE)
  set(bms_recipes ${tambala_bms_source}/${bms_stem}_sounds.txt)
  set(bms_out_dir "${TAMBALA_DATA_DIR}/BMAlbum/${bms_folder}")

  # The sound names come from the recipe file so that the outputs stay exact.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bms_recipes})
  file(STRINGS ${bms_recipes} bms_sound_lines REGEX "^sound ")
  set(bms_sounds)
  foreach(line IN LISTS bms_sound_lines)
    string(REGEX MATCH "^sound ([^ ]+)" unused "${line}")
    list(APPEND bms_sounds "${bms_out_dir}/${CMAKE_MATCH_1}")
  endforeach()

  add_custom_command(
    OUTPUT ${bms_sounds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bms_out_dir}
    COMMAND soundgen --out-dir ${bms_out_dir} ${bms_recipes}
    DEPENDS soundgen ${bms_recipes}
    COMMENT "Synthesising the key sounds of BMAlbum/${bms_folder}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${bms_out_dir}/${bms_chart}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bms_out_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${tambala_bms_source}/${bms_chart} ${bms_out_dir}/${bms_chart}
    DEPENDS ${tambala_bms_source}/${bms_chart}
    COMMENT "Copying chart BMAlbum/${bms_folder}/${bms_chart}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${bms_out_dir}/${bms_chart} ${bms_sounds})
endforeach()
