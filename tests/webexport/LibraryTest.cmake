# Loads the built shared library at run time, as the application would.
add_dependencies(${TEST_TARGET} quillet)
target_link_libraries(${TEST_TARGET} PRIVATE Qt5::Core ${CMAKE_DL_LIBS})
