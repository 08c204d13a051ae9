# Imports photos through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
