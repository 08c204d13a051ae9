# The filter bridge lives in the user-interface library.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
