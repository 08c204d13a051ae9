# The library's internals, through its static build; the handler texts run
# in the toolkit's JavaScript engine.
find_package(Qt5 REQUIRED COMPONENTS Qml)
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static Qt5::Qml)
