# Imports, stitches and renders rows whose photos are read by the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
