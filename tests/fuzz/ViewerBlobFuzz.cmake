# The library's blob reader, instrumented like the engine.
target_compile_options(quillet_objects PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_link_libraries(${FUZZ_TARGET} PRIVATE quillet_static)
target_link_options(${FUZZ_TARGET} PRIVATE -fsanitize=undefined)
