# The plug-in's helpers are hidden in the library; the test compiles their
# sources itself.
target_sources(${TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/filters/Geometry.cpp
  ${CMAKE_SOURCE_DIR}/filters/Histogram.cpp
  ${CMAKE_SOURCE_DIR}/filters/CurveBlock.cpp
  ${CMAKE_SOURCE_DIR}/filters/BrightnessTables.cpp)
