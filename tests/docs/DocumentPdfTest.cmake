add_dependencies(${TEST_TARGET} documentpdf)
