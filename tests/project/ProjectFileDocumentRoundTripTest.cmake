# Saves and loads projects whose photos are read through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
# One case replays a filter through the application's bridge and the built plug-in.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} filters)
