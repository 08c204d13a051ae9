# The stitch and render run on real photos loaded through the format modules of bin/
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt filters)
