# Drives the render panel offscreen with QTest in an environment whose
# language the C library has no locale for.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
