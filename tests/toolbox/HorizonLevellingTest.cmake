# The levelling lives in the ui library.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
