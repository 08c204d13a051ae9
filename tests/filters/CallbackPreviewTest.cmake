# The preview widget is compiled into the test itself (the plug-in hides it).
find_package(Qt5 REQUIRED COMPONENTS Widgets Test)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/filters/CallbackPreview.cpp
                                      ${CMAKE_SOURCE_DIR}/filters/CallbackPreview.h)
target_link_libraries(${TEST_TARGET} PRIVATE Qt5::Widgets Qt5::Test)
