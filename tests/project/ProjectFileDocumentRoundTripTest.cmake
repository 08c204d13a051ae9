# Saves and loads projects whose photos are read through the built modules.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
# One case replays a filter through the application's bridge and the built
# plug-in: it needs the user-interface library, which a build for the
# engine's tests alone leaves out.
if(ZENTREL_UI_TESTS)
  target_link_libraries(${TEST_TARGET} PRIVATE ui)
  add_dependencies(${TEST_TARGET} filters)
  target_compile_definitions(${TEST_TARGET} PRIVATE ZENTREL_FILTER_BRIDGE)
endif()
