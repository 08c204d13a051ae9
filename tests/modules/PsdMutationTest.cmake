# Drives the built Photoshop reader.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
