# Writes its TIFF and PNG photos with libtiff and libpng and reads them
# through the built modules.
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF PNG::PNG)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
