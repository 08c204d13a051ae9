# The engine's versions of the host slots go through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
