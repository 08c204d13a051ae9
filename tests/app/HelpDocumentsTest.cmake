# Opens the help documents the build lays out in the program folder, in the
# languages of the program's translations.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} helpdocs zentrel_translations)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
# The menu paths are checked against the main window after its first show,
# which reads the format modules and the filter plug-in of bin/.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt filters)
