# The preferences dialog offscreen; the X server cases again under Xvfb,
# with the toolkit's X11 screen, where the root window carries the profile.
find_package(Qt5 REQUIRED COMPONENTS Test X11Extras)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${TEST_TARGET} PRIVATE ui Qt5::Test Qt5::X11Extras PkgConfig::XCB)
add_dependencies(${TEST_TARGET} zentrel_translations)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND NOT ZENTREL_SANITIZE)
  add_test(NAME ${TEST_TARGET}_Xvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
      env QT_QPA_PLATFORM=xcb ZENTREL_REQUIRE_X11=1 $<TARGET_FILE:${TEST_TARGET}> --gtest_filter=DisplayProfileX11.*)
  set_tests_properties(${TEST_TARGET}_Xvfb PROPERTIES TIMEOUT 300 RESOURCE_LOCK xvfb_display)
endif()
