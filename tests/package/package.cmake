# examples/ built as a user's project, against the installed package and
# through add_subdirectory (package_test.cmake), its tests run: CTest runs
# each after the build, so tools/test does from a fresh clone.
foreach(mode installed subdir)
  add_test(NAME Package.Examples.${mode}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-${mode} -DMODE=${mode}
      -DGENERATOR=${CMAKE_GENERATOR} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      -P ${CMAKE_CURRENT_LIST_DIR}/package_test.cmake)
  set_tests_properties(Package.Examples.${mode} PROPERTIES TIMEOUT 900 LABELS programs
    ENVIRONMENT "${PC98_TEST_ENVIRONMENT}")
endforeach()
