# Stitches sample photos read through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
