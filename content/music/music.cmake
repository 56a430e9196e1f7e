# Music rendered through FluidSynth from the compositions in this folder. Each entry pairs a
# composition source with the WAV file it becomes below the program directory.
set(tambala_music
  main_bgm.tune Common/wav/Main_bgm.wav
  select_bgm.tune Common/wav/Select_bgm.wav
  pre_bgm.tune Common/wav/pre_bgm.wav
  credit_bgm.tune Common/wav/Credit_bgm.wav
  option_bgm.tune Common/wav/option_bgm.wav)
# The loading screen's tune for each genre of the genre table (Pop, New Age, TECHNO, Rock,
# Soundtrack, Game N'Anime, Jazz, CenturyEnd, Classical, Other).
foreach(genre 00 01 02 03 04 05 06 07 08 09)
  list(APPEND tambala_music pre_bgm_${genre}.tune Common/wav/pre_bgm_${genre}.wav)
endforeach()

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

# The tutorial's tune is played by the MIDI performance itself: midigen writes it as a Standard
# MIDI File below the program directory.
add_custom_command(
  OUTPUT ${TAMBALA_DATA_DIR}/Common/Tut_bgm.mid
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBALA_DATA_DIR}/Common
  COMMAND midigen --out ${TAMBALA_DATA_DIR}/Common/Tut_bgm.mid ${CMAKE_CURRENT_LIST_DIR}/tut_bgm.tune
  DEPENDS midigen ${CMAKE_CURRENT_LIST_DIR}/tut_bgm.tune
  COMMENT "Writing Common/Tut_bgm.mid"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${TAMBALA_DATA_DIR}/Common/Tut_bgm.mid)
