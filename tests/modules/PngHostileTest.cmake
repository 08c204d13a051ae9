# Drives the built PNG reader; zlib packs the pictures it writes itself.
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
if(NOT TARGET ZLIB::ZLIB)
  find_package(ZLIB REQUIRED)
endif()
target_link_libraries(${TEST_TARGET} PRIVATE ZLIB::ZLIB)
