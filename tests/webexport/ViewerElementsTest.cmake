# The library's builders through its static build; the handlers written into
# the controls file are compiled by Qt's JavaScript engine.
find_package(Qt5 COMPONENTS Qml REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static Qt5::Qml)
