# The services and the program's start-up wiring live in the ui library.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
