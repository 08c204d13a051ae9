# Opens the file dialogs offscreen on a scratch folder.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
