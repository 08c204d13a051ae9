# The stitch and render run on real photos loaded through the format modules of bin/
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt filters)
# The walk through every command at four stages is the longest program of
# the run: four shards, each with one or two of the stages, run side by side.
set(TEST_SHARDS 4)
