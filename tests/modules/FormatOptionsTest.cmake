# Opens the modules' dialogs (Qt Widgets) and checks TIFF tags with libtiff.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
if(NOT TARGET PkgConfig::TIFF)
  pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TIFF Qt5::Widgets)
