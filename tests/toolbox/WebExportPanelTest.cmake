# Stitches sample photos read through the built modules and exports them as
# a web page through the built web-export library, with the viewer script
# the build places beside the program; drives the panel and the library's
# dialog offscreen; a slot object for the desktop's URL handler needs moc.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt quillet)
