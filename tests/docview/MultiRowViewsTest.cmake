# The overview and the help box of a multi-row window, the moon360 photos in two rows.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
