# Data files of the resource pack that are kept as they are.
set_property(GLOBAL APPEND PROPERTY TAMBALA_PACK_FILES ${CMAKE_CURRENT_LIST_DIR}/instlist.txt)
