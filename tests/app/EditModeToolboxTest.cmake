# The real main window with its tool box, offscreen.
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
