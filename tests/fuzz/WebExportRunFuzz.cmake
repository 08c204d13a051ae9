# The whole web-export library, instrumented like the engine: blob reader,
# export files, configuration writer and page.
target_link_libraries(${FUZZ_TARGET} PRIVATE quillet_static)
target_link_options(${FUZZ_TARGET} PRIVATE -fsanitize=undefined)
