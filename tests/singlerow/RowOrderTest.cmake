# Stitches rows whose photos are read and whose panorama is written by the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
