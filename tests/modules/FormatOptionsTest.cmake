# Opens the modules' dialogs (Qt Widgets) and checks TIFF tags with libtiff.
include(${CMAKE_CURRENT_LIST_DIR}/ModuleTiff.cmake)
target_link_libraries(${TEST_TARGET} PRIVATE Qt5::Widgets)
