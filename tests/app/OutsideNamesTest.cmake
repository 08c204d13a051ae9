target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
