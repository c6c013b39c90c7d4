# Every test executable runs inside a private network namespace, so that
# nothing a test sends can leave this machine.
set(HEADEND_NETNS_RUN "${PROJECT_SOURCE_DIR}/scripts/netns-run")

# GoogleTest only where tests are built: a package build needs none.
if(HEADEND_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# Linked into every test and benchmark that may send: run outside a private
# namespace (one with a default route), it refuses to start.
add_library(private_network_guard OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrivateNetworkGuard.cpp)
target_link_libraries(private_network_guard PUBLIC headend_options)

# headend_add_test(NAME [QT] SOURCES source... LIBS lib...); QT for a test
# that drives widgets (it links Qt Widgets, Network and Test).
function(headend_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE headend_options private_network_guard ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Network Qt6::Test)
    target_precompile_headers(${name} REUSE_FROM qt_test_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${HEADEND_NETNS_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
