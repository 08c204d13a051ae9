# Shared by the module tests that look inside the files with libtiff: the
# modules are built first and libtiff is linked in.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
if(NOT TARGET PkgConfig::TIFF)
  pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TIFF)
