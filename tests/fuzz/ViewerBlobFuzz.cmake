# The library's blob reader, instrumented like the engine.
target_link_libraries(${FUZZ_TARGET} PRIVATE quillet_static)
target_link_options(${FUZZ_TARGET} PRIVATE -fsanitize=undefined)
