# Drives the update check offscreen against a local HTTP server; records the
# desktop calls with a moc-built slot.
find_package(Qt5 REQUIRED COMPONENTS Test Network)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test Qt5::Network)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
add_dependencies(${TEST_TARGET} zentrel_translations)
