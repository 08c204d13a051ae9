# Drives the image list dock offscreen; loads and stitches sample photos read
# through the built modules.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
