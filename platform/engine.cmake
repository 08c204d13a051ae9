# The file manager is reached over the desktop's session bus.
find_package(Qt5 REQUIRED COMPONENTS DBus)
target_link_libraries(engine PUBLIC Qt5::DBus)
# On X11 the display's colour profile is a property of the root window of the
# X server the toolkit talks to: read through the toolkit's X11 access.
if(UNIX AND NOT APPLE)
  find_package(Qt5 REQUIRED COMPONENTS X11Extras)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(engine PRIVATE Qt5::X11Extras PkgConfig::XCB)
endif()
