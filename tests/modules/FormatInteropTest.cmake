# Drives the built modules; libtiff writes the DNG of the RAW test.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleTiff.cmake)
