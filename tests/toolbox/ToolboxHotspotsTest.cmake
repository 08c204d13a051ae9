# Drives the hotspot page and its pop-up offscreen with QTest on a real
# document window.
find_package(Qt5 REQUIRED COMPONENTS Test)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test)
# A picture file is read through the built format modules.
add_dependencies(${TEST_TARGET} basicfmt)
