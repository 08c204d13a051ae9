# Grabs the multi-row image alignment panel; writes it out under a real X server.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
