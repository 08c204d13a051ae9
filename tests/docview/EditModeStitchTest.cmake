# Stitches sample photos read through the built modules.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
