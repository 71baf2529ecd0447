# A user's project built as users build it: examples/ against the package
# installed under a prefix in the build directory (MODE installed), or with
# this tree added beside it by add_subdirectory (MODE subdir); then its own
# tests run. cmake -P, with SOURCE (this tree), BUILD (its build directory),
# WORK (a folder for the prefix and the project's build), MODE, GENERATOR,
# BUILD_TYPE.
cmake_minimum_required(VERSION 3.25)

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(configure -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DEXAMPLES_NEED_NASM=ON)
if(MODE STREQUAL "installed")
  step("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
  step("configure against the package" ${CMAKE_COMMAND} -S ${SOURCE}/examples -B ${WORK}/build
    ${configure} -DCMAKE_PREFIX_PATH=${WORK}/prefix)
  step("build" ${CMAKE_COMMAND} --build ${WORK}/build -j 4)

  # Only the headers a user includes, none of the build's own, and the
  # emulator's libraries found where the user builds, not at this build's
  # paths.
  file(GLOB_RECURSE headers RELATIVE ${WORK}/prefix/include ${WORK}/prefix/include/*)
  foreach(header IN LISTS headers)
    if(header MATCHES "^(demo|apps|sim/front|sim/watch)/|^graphics/banks\\.h$")
      message(FATAL_ERROR "the package installs a header of the build's own: ${header}")
    endif()
  endforeach()
  file(GLOB_RECURSE exports ${WORK}/prefix/pc98gfxTargets*.cmake)
  foreach(export IN LISTS exports)
    file(READ ${export} text)
    if(text MATCHES "/lib[a-z_0-9]*(unicorn|capstone)[^ ;\"]*")
      message(FATAL_ERROR "${export} names this build's ${CMAKE_MATCH_0}")
    endif()
  endforeach()

  # An assembly source whose language the project does not enable is refused
  # by name, not left out.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/package/no_asm -B ${WORK}/no_asm
    ${configure} -DCMAKE_PREFIX_PATH=${WORK}/prefix
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\n]+" " " err "${err}")  # CMake wraps its messages
  if(rc EQUAL 0 OR NOT err MATCHES "probe\\.S needs the language ASM")
    message(FATAL_ERROR "a .S with ASM not enabled was not refused (${rc}):\n${err}")
  endif()

  # A NASM source in a project that has left NASM's object format as the
  # host's (elf64) is refused, saying how to choose elf32.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/package/nasm_elf64
    -B ${WORK}/nasm_elf64 ${configure} -DCMAKE_PREFIX_PATH=${WORK}/prefix
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\n]+" " " err "${err}")
  if(rc EQUAL 0 OR NOT err MATCHES
      "probe\\.asm would be assembled with '-f elf64'.*CMAKE_ASM_NASM_OBJECT_FORMAT to elf32")
    message(FATAL_ERROR "a NASM source to be assembled as elf64 was not refused (${rc}):\n${err}")
  endif()
else()
  step("configure with add_subdirectory" ${CMAKE_COMMAND} -S ${SOURCE}/tests/package/subdir
    -B ${WORK}/build ${configure} -DPC98_TREE=${SOURCE})
  # Everything the project builds: the tree adds no tests or benchmarks of
  # its own to a project that adds it.
  step("build" ${CMAKE_COMMAND} --build ${WORK}/build -j 4)
endif()
# A project whose tests were not found fails: CTest alone passes it.
step("the project's tests" ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/build --output-on-failure
  --no-tests=error)
