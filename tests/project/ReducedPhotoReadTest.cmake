# Writes its photos with libjpeg and reads them through the built modules.
find_package(JPEG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE JPEG::JPEG)
add_dependencies(${TEST_TARGET} basicfmt sensorfmt)
