# The commands write through the built format modules, filter with the built
# plug-in and export through the built web-export library and its viewer.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt filters quillet)
