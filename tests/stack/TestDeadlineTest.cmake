# Asks CTest for the list of tests of this build folder.
target_compile_definitions(${TEST_TARGET} PRIVATE ZENTREL_CTEST="${CMAKE_CTEST_COMMAND}")
