# Opens the plug-in's dialogs through the application's bridge, offscreen.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} filters)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/filters/FilterDialogHarness.cpp)
