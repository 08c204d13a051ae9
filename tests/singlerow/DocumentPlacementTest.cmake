# Stitches the sample page read through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
