# The file manager is reached over the desktop's session bus.
find_package(Qt5 REQUIRED COMPONENTS DBus)
target_link_libraries(engine PUBLIC Qt5::DBus)
