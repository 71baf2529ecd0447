# The drawing phases against a recording double of the library: a binary of
# its own, as the double stands in for the real routines.
add_executable(pc98_phases_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/phases/phases_test.cpp
  ${PROJECT_SOURCE_DIR}/demo/phases.cpp)
pc98_host_target(pc98_phases_tests)
target_link_libraries(pc98_phases_tests PRIVATE pc98host GTest::gtest_main)
gtest_discover_tests(pc98_phases_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
