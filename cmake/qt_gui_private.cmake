# Qt's private GUI module, for the tests that deliver input through the
# window-system interface (qpa/qwindowsysteminterface.h). Qt 6.4 defines
# Qt6::GuiPrivate along with Qt6::Gui and has no package of that name (the
# optional component is then simply not found); Qt 6.9 and later define it
# only when it is asked for by name. Its headers come in a package of their
# own (qt6-base-private-dev), and since Qt 6.9 its include directories are
# generator expressions: whether they are there is asked of the compiler.
# Sets QUORREL_QT_GUI_PRIVATE.
set(QT_NO_PRIVATE_MODULE_WARNING ON)  # the tests are built with the Qt they run on
find_package(Qt6 6.2 QUIET COMPONENTS Gui OPTIONAL_COMPONENTS GuiPrivate)
set(QUORREL_QT_GUI_PRIVATE OFF)
if(TARGET Qt6::GuiPrivate)
  include(CheckIncludeFileCXX)
  set(CMAKE_REQUIRED_LIBRARIES Qt6::GuiPrivate)
  set(CMAKE_REQUIRED_QUIET ON)
  check_include_file_cxx(qpa/qwindowsysteminterface.h QUORREL_QT_WINDOW_SYSTEM_HEADER)
  unset(CMAKE_REQUIRED_LIBRARIES)
  unset(CMAKE_REQUIRED_QUIET)
  set(QUORREL_QT_GUI_PRIVATE ${QUORREL_QT_WINDOW_SYSTEM_HEADER})
endif()
