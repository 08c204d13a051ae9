# Stitches a row whose photos are read and saved through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
