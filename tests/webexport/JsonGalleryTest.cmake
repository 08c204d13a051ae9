# The library's internals, through its static build; the run through the
# entry point needs the widgets' application object.
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static Qt5::Widgets)
