# The TIFF round trip writes its file with libtiff.
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF)
