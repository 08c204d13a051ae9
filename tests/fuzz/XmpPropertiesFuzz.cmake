# The imported-panorama properties live with the main window; the target
# compiles them itself.
target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/app/ImportedPanoProperties.cpp)
