include(${CMAKE_CURRENT_LIST_DIR}/ModuleTiff.cmake)
