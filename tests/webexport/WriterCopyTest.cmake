# The library's writer through its static build.
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static)
