# The application's exporter in the ui library, which links libquillet.so.1
# and with it the library's pictures.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} quillet)
