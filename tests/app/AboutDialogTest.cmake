target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
add_dependencies(${TEST_TARGET} zentrel_translations)
