# Drives the widgets offscreen; records the desktop calls with a moc-built slot.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
