# The bridge in the ui library, which links libquillet.so.1; JPEG writing
# goes through the built format modules.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt quillet)
