# A score sent from the real game to a real tambala-rankd on loopback (see rank_send.sh): the
# server set in the options, the ranking song Starfield Run demonstrated (nothing sent), then
# played in mix mode by a player's presses and SEND from the result screen registers a new ID.
add_test(NAME e2e_rank_send_to_a_real_server
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rank_send.sh
    $<TARGET_FILE:tambala-rankd> $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR}
    Album/Originals/starfield_run.tam 97 ${CMAKE_BINARY_DIR}/e2e/rank-send)
set_tests_properties(e2e_rank_send_to_a_real_server PROPERTIES TIMEOUT 300)

# A part of the ranking song played alone by the player (see practice_result.sh): it ends on the
# result screen as a practice, with its Misses counted, nothing sent, recorded or put in the
# table; retry plays the part again, select goes back to the song list.
add_test(NAME e2e_practice_of_a_part_is_never_scored
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/practice_result.sh
    $<TARGET_FILE:tambala-rankd> $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR}
    Album/Originals/starfield_run.tam 97)
set_tests_properties(e2e_practice_of_a_part_is_never_scored PROPERTIES TIMEOUT 300)

# The mix part of the ranking song chosen as a practice play (--practice): it ends on the same
# practice result, never scored, sent or recorded, though a play of the mix part would be.
add_test(NAME e2e_practice_play_of_the_mix_part_is_never_scored
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/private_home.sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/practice_result.sh
    $<TARGET_FILE:tambala-rankd> $<TARGET_FILE:tambala> ${TAMBALA_DATA_DIR}
    Album/Originals/starfield_run.tam 97 --part mix --practice)
set_tests_properties(e2e_practice_play_of_the_mix_part_is_never_scored PROPERTIES TIMEOUT 300)
