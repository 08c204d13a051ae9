# The bridge lives in the user-interface library and loads the built plug-in.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} filters)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/filters/FilterPlugin.cpp)
