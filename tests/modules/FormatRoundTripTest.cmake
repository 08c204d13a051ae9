# Drives the built modules; libtiff checks the pages of multi-page files.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleTiff.cmake)
