# Drives the RAW dialog offscreen on DNG files written with libtiff and
# developed by the built modules.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/ModuleTiff.cmake)
