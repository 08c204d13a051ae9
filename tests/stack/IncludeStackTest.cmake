# The check knows QtWidgets headers by the files of Qt's QtWidgets folder.
set(widgets_dir "")
foreach(dir ${Qt5Widgets_INCLUDE_DIRS})
  if(dir MATCHES "/QtWidgets$")
    set(widgets_dir ${dir})
  endif()
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE ZENTREL_QTWIDGETS_DIR="${widgets_dir}")
