# The songs: each arrangement in this folder (songs.txt lists them) becomes a Standard MIDI File
# in ${CMAKE_BINARY_DIR}/content/songs (midigen; its first track named with the title, the maker
# as its copyright notice) and, where the song compiler is built, a song
# file in the program directory's Album/<folder> (tamc). The MIDI files are collected in the
# global property TAMBALA_SONG_MIDIS; both kinds go into TAMBALA_DATA_FILES.
set(tambala_songs_source ${CMAKE_CURRENT_LIST_DIR})
set(tambala_songs_midi ${CMAKE_BINARY_DIR}/content/songs)
file(MAKE_DIRECTORY ${tambala_songs_midi})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tambala_songs_source}/songs.txt)

file(STRINGS ${tambala_songs_source}/songs.txt tambala_song_lines)
foreach(tambala_song_line IN LISTS tambala_song_lines)
  string(STRIP "${tambala_song_line}" tambala_song_line)
  if(tambala_song_line STREQUAL "" OR tambala_song_line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "|" ";" tambala_song_raw "${tambala_song_line}")
  set(tambala_song_fields)
  foreach(field IN LISTS tambala_song_raw)
    string(STRIP "${field}" field)
    list(APPEND tambala_song_fields "${field}")
  endforeach()
  list(LENGTH tambala_song_fields tambala_song_count)
  if(NOT tambala_song_count EQUAL 11)
    message(FATAL_ERROR "content/songs/songs.txt: 11 fields separated by '|' expected: ${tambala_song_line}")
  endif()
  list(GET tambala_song_fields 0 song_tune)
  list(GET tambala_song_fields 1 song_name)
  list(GET tambala_song_fields 2 song_folder)
  list(GET tambala_song_fields 3 song_title)
  list(GET tambala_song_fields 4 song_artist)
  list(GET tambala_song_fields 5 song_genre)
  list(GET tambala_song_fields 6 song_level)
  list(GET tambala_song_fields 7 song_maker)
  list(GET tambala_song_fields 8 song_ranking)
  list(GET tambala_song_fields 9 song_codes)
  list(GET tambala_song_fields 10 song_mix)

  set(song_midi ${tambala_songs_midi}/${song_name}.mid)
  add_custom_command(
    OUTPUT ${song_midi}
    COMMAND midigen --out ${song_midi} --title ${song_title} --copyright ${song_maker}
            ${tambala_songs_source}/${song_tune}
    DEPENDS midigen ${tambala_songs_source}/${song_tune} ${tambala_songs_source}/songs.txt
    COMMENT "Writing song ${song_name}.mid"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY TAMBALA_SONG_MIDIS ${song_midi})
  set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${song_midi})

  if(TARGET tamc)
    set(song_ranking_args)
    if(song_ranking)
      string(REGEX REPLACE "[ \t]+" "," song_codes_list "${song_codes}")
      set(song_ranking_args --ranking --codes ${song_codes_list})
    endif()
    set(song_file ${TAMBALA_DATA_DIR}/Album/${song_folder}/${song_name}.tam)
    add_custom_command(
      OUTPUT ${song_file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TAMBALA_DATA_DIR}/Album/${song_folder}
      COMMAND tamc --title ${song_title} --artist ${song_artist} --genre ${song_genre}
              --maker ${song_maker} --level ${song_level} ${song_ranking_args} --mix ${song_mix}
              ${song_midi} ${song_file}
      DEPENDS tamc ${song_midi}
      COMMENT "Compiling song Album/${song_folder}/${song_name}.tam"
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY TAMBALA_DATA_FILES ${song_file})
  endif()
endforeach()
