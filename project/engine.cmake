# The built-in hotspot pictures (static symbols, sprite sheets with their
# previews, the web export's map markers) are compiled into the engine as
# Qt resources (":/hotspots/...", ":/anims/...", ":/marker/..."); Hotspots
# initialises them, since a static library's resource object would
# otherwise be dropped by the linker.
qt5_add_resources(engine_project_resources ${CMAKE_SOURCE_DIR}/resources/hotspots/hotspots.qrc)
target_sources(engine PRIVATE ${engine_project_resources})
