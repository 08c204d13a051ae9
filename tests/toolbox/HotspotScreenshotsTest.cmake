# Shows the hotspot page, its graphics menu and its pop-up and grabs them.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
