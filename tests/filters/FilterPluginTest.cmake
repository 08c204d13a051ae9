# Loads the built plug-in at run time; the harness is shared with the bridge's test.
add_dependencies(${TEST_TARGET} filters)
target_sources(${TEST_TARGET} PRIVATE ${dir}/FilterPlugin.cpp)
# Builds the tone-curve blocks the cases hand to the plug-in.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/filters/CurveBlock.cpp)
