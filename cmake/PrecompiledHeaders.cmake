# GoogleTest, the standard library and Qt Widgets make up most of the lines
# of every test and window source: they are parsed once per build into
# precompiled headers that the targets share (target_precompile_headers
# REUSE_FROM). A sharing target is compiled with the flags and definitions
# the header was: the same build options, and for the tests GoogleTest's and
# for the window tests Qt Test's. Definitions the headers never mention
# (program paths, sample folders, QT_NETWORK_LIB) may differ; gcc says
# (-Winvalid-pch) when a header cannot be used.
set(headend_pch_source ${PROJECT_BINARY_DIR}/headend_pch.cpp)
file(CONFIGURE OUTPUT ${headend_pch_source} CONTENT "// Holds precompiled headers other targets share.\n")
# The holders' own (empty) source must use the header: a target with no
# source that does is given no rule to build it.

set(headend_std_pch_headers
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <span> <string>
  <string_view> <thread> <vector>)
set(headend_qt_pch_headers
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFile> <QHBoxLayout> <QLabel>
  <QLineEdit> <QMenu> <QMessageBox> <QPushButton> <QString> <QTimer> <QTreeWidget>
  <QVBoxLayout> <QWidget>)

# Qt Widgets for the window libraries and programs.
if(HEADEND_BUILD_UI)
  add_library(qt_pch OBJECT ${headend_pch_source})
  target_link_libraries(qt_pch PRIVATE headend_options Qt6::Widgets)
  target_precompile_headers(qt_pch PRIVATE ${headend_std_pch_headers} ${headend_qt_pch_headers})
endif()

if(HEADEND_BUILD_TESTS)
  set(headend_test_pch_headers <gtest/gtest.h> <gmock/gmock.h> ${headend_std_pch_headers})
  add_library(test_pch OBJECT ${headend_pch_source})
  target_link_libraries(test_pch PRIVATE headend_options GTest::gtest GTest::gmock)
  target_precompile_headers(test_pch PRIVATE ${headend_test_pch_headers})
  if(HEADEND_BUILD_UI)
    add_library(qt_test_pch OBJECT ${headend_pch_source})
    target_link_libraries(qt_test_pch PRIVATE headend_options GTest::gtest GTest::gmock
      Qt6::Widgets Qt6::Network Qt6::Test)
    target_precompile_headers(qt_test_pch PRIVATE ${headend_test_pch_headers}
      ${headend_qt_pch_headers} <QSignalSpy> <QTest>)
  endif()
endif()

# headend_use_pch(PCH target...): `target`s compile against the holder PCH.
function(headend_use_pch pch)
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endforeach()
endfunction()
