# Drives the dialog offscreen; saving goes through the built format modules.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
