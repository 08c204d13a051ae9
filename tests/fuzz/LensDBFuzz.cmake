# The lens database file lives with the dialogs; the target compiles it itself.
target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/dialogs/LensDatabaseFile.cpp)
