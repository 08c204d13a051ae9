# The curve-file reader lives in the plug-in; the target compiles it itself.
target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/filters/CurveFile.cpp)
