# Drives the dialogs offscreen; the registry is set up from the built modules.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
# The RAW question probes DNG files written with libtiff.
include(${CMAKE_CURRENT_LIST_DIR}/../modules/ModuleTiff.cmake)
