# Drives the built PNG reader.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
