# Installs the built tree into a temporary prefix and runs the installed
# program: it needs everything the install rules name, and the engine to
# stitch the project it opens.
target_link_libraries(${TEST_TARGET} PRIVATE ui)
add_dependencies(${TEST_TARGET} Zentrel basicfmt sensorfmt filters quillet helpdocs zentrel_translations)
target_compile_definitions(${TEST_TARGET} PRIVATE
  ZENTREL_CMAKE="${CMAKE_COMMAND}" ZENTREL_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}")
