# A real main window with its document windows; the first show loads the
# format modules and the filter plug-in from bin/.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt filters)
