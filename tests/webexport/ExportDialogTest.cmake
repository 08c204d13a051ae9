# The library's internals, through its static build; the dialog and panel
# are driven offscreen with QTest.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static Qt5::Widgets Qt5::Test)
