# What `cmake --install <build> --prefix P` puts where. The program looks for
# everything it loads in its own folder, as it does in build/bin: P/bin holds
# the program, the filter plug-in, the format modules (io/), the translations,
# the manuals and the viewer script (ZentrelViewer/); the shared libraries go
# to P/lib, and the desktop entry, the icons and the project file type to
# P/share, so that a file manager opens a project in Zentrel.
install(TARGETS Zentrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS filters LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS basicfmt sensorfmt LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/io)
install(TARGETS quillet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
if(ZENTREL_SHARED_LIBS)
  install(TARGETS engine ui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(desktop_dir ${CMAKE_CURRENT_LIST_DIR})
foreach(size 16 32)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/program/zentrel${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zentrel.png)
endforeach()
install(FILES ${desktop_dir}/zentrel-project.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The desktop entry names the installed program by its full path, which is
# known only at install time (--prefix).
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    get_filename_component(bindir \"\${bindir}\" ABSOLUTE)
  endif()
  set(ZENTREL_PROGRAM \"\${bindir}/Zentrel\")
  configure_file(\"${desktop_dir}/zentrel.desktop.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/zentrel.desktop\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/zentrel.desktop\")
")
