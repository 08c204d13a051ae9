# Drives the built modules; libtiff writes the DNG of the RAW test.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
if(NOT TARGET PkgConfig::TIFF)
  pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::TIFF)
