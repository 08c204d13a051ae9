# The plug-in's widgets and curve files are compiled into the test itself
# (the plug-in hides them).
find_package(Qt5 REQUIRED COMPONENTS Widgets Test)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
foreach(unit TCurveEdit THiLoBar THistogram TGradientBar)
  target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/filters/${unit}.cpp ${CMAKE_SOURCE_DIR}/filters/${unit}.h)
endforeach()
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/filters/Buffers.cpp ${CMAKE_SOURCE_DIR}/filters/Geometry.cpp
                                      ${CMAKE_SOURCE_DIR}/filters/CurveFile.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE Qt5::Widgets Qt5::Test)
