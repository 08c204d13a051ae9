# The TIFF round trip writes its file with libtiff.
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF)
# The tags written through our TIFF module are read back with exiftool.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
