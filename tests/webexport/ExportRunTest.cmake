# The library's internals, through its static build; a slot object for the
# desktop's URL handler needs moc; message boxes need widgets.
target_link_libraries(${TEST_TARGET} PRIVATE quillet_static Qt5::Widgets)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
