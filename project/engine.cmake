# The built-in sprite sheets of animated hotspots are compiled into the
# engine as Qt resources (":/anims/..."); Hotspots initialises them, since a
# static library's resource object would otherwise be dropped by the linker.
qt5_add_resources(engine_project_resources ${CMAKE_SOURCE_DIR}/resources/anims/anims.qrc)
target_sources(engine PRIVATE ${engine_project_resources})
