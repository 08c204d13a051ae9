# Drives the built format modules; ImageMagick's identify reads the files back
# when it is installed.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
