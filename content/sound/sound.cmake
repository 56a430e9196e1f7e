# The interface sounds: soundgen synthesises them from the recipes in this folder straight
# into the program directory's Common/wav/ (the program loads them as plain files).
set(tambala_sound_names
  common_mouse_on.wav common_mouse_decide.wav common_Speed_Up.wav common_Speed_down.wav
  common_volume_Up.wav common_volume_down.wav Main_cd_decide.wav Select_list_decide.wav
  Main_cd_move.wav
  Select_list_move.wav Select_dir_move.wav select_char_move.wav select_inst_move.wav
  Post_scoreup_slow.wav Post_scoreup_fast.wav Post_scoreup_end.wav post_1st.wav post_ranker.wav
  post_unranker.wav option_focus_move.wav option_focus_decide.wav option_Mouse_on.wav
  option_Mouse_decide.wav)
list(TRANSFORM tambala_sound_names PREPEND ${TAMBALA_DATA_DIR}/Common/wav/ OUTPUT_VARIABLE tambala_sound_outputs)

add_custom_command(
  OUTPUT ${tambala_sound_outputs}
  COMMAND soundgen --out-dir ${TAMBALA_DATA_DIR}/Common/wav ${CMAKE_CURRENT_LIST_DIR}/interface_sounds.txt
          ${tambala_sound_names}
  DEPENDS soundgen ${CMAKE_CURRENT_LIST_DIR}/interface_sounds.txt
  COMMENT "Synthesising the interface sounds"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${tambala_sound_outputs})
