# Music rendered through FluidSynth from the compositions in this folder. Each entry pairs a
# composition source with the WAV file it becomes below the program directory.
set(tambala_music
  main_bgm.tune Common/wav/Main_bgm.wav)

while(tambala_music)
  list(POP_FRONT tambala_music tambala_music_source tambala_music_target)
  add_custom_command(
    OUTPUT ${TAMBALA_DATA_DIR}/${tambala_music_target}
    COMMAND musicgen --out ${TAMBALA_DATA_DIR}/${tambala_music_target}
            ${CMAKE_CURRENT_LIST_DIR}/${tambala_music_source}
    DEPENDS musicgen ${CMAKE_CURRENT_LIST_DIR}/${tambala_music_source}
    COMMENT "Rendering ${tambala_music_target}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${TAMBALA_DATA_DIR}/${tambala_music_target})
endwhile()
