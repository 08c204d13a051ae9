# Runs the headless stitch tool, when the benchmark drivers are built.
if(ZENTREL_BENCH)
  add_dependencies(${TEST_TARGET} stitch)
  target_compile_definitions(${TEST_TARGET} PRIVATE ZENTREL_STITCH_TOOL="$<TARGET_FILE:stitch>")
endif()
