# The word scan in-process; batch runs through the built program, on a
# project stitched from sample photos read through the built modules.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} Zentrel basicfmt sensorfmt quillet)
