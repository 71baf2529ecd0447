# The CPU-emulator runner: pc98emu executes a real .COM under Unicorn on the
# simulated machine. Its core is a library, so tests can run programs
# in-process too.
include(${PROJECT_SOURCE_DIR}/cmake/pc98emu_deps.cmake)

add_library(pc98emu_core STATIC ${CMAKE_CURRENT_LIST_DIR}/emu.cpp ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_bus.cpp ${CMAKE_CURRENT_LIST_DIR}/engine_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_interrupts.cpp ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call.cpp ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elf.cpp ${CMAKE_CURRENT_LIST_DIR}/marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/i386.cpp ${CMAKE_CURRENT_LIST_DIR}/decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bus.cpp ${CMAKE_CURRENT_LIST_DIR}/bus_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp ${CMAKE_CURRENT_LIST_DIR}/clock_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_table.cpp ${CMAKE_CURRENT_LIST_DIR}/clock_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp ${CMAKE_CURRENT_LIST_DIR}/profile_report.cpp)
pc98_host_target(pc98emu_core)
# Only the engine's own files (engine*.cpp, engine_impl.h) see the emulator:
# its library is linked, its headers are not handed on.
target_link_libraries(pc98emu_core PUBLIC pc98cpu pc98machine pc98::capstone
  PRIVATE pc98::unicorn)
