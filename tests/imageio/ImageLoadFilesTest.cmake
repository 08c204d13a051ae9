# Loads and saves through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
