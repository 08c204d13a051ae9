# The registry is tested against the real modules and a fake one.
add_library(fakefmt MODULE ${CMAKE_CURRENT_LIST_DIR}/fakes/FakeFormatModule.cpp)
target_include_directories(fakefmt PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(fakefmt PROPERTIES PREFIX "" SUFFIX ".ifm"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testmodules)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt fakefmt)
