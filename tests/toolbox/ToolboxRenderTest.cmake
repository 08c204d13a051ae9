# Drives the render panel offscreen with QTest; the output-file cases use
# the built format modules behind the program's save dialog.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
