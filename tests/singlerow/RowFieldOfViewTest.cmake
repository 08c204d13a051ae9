# Stitches sample rows whose photos are read through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
