# Shows the dialogs; the icons come from the program's resources.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
