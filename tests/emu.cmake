# The emulator runner's tests: DEMO.COM and small programs under pc98emu,
# against the host build. Their sources are kept out of the host test binary.
get_target_property(pc98_host_test_sources pc98_tests SOURCES)
list(FILTER pc98_host_test_sources EXCLUDE REGEX "/emu_[^/]*_test\\.cpp$")
set_target_properties(pc98_tests PROPERTIES SOURCES "${pc98_host_test_sources}")

if(NOT PC98_EMULATOR OR NOT PC98_DOS)
  return()
endif()

# The library's image for the tests' calls into the real binary: the whole
# archive, and routines that break the convention on purpose.
pc98_add_com(GFXCALL SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfxcall/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gfxcall/probes.S)
target_link_options(GFXCALL_elf PRIVATE
  -Wl,--whole-archive $<TARGET_FILE:pc98gfx> -Wl,--no-whole-archive)

file(GLOB PC98_EMU_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/emu_*_test.cpp)
add_executable(pc98_emu_tests ${PC98_EMU_TEST_SOURCES})
pc98_host_target(pc98_emu_tests)
target_include_directories(pc98_emu_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pc98_emu_tests PRIVATE pc98emu_core demo_host pc98front GTest::gtest_main)
target_compile_definitions(pc98_emu_tests PRIVATE
  PC98EMU_PATH="$<TARGET_FILE:pc98emu>"
  PC98RUN_PATH="$<TARGET_FILE:pc98run>"
  DEMO_COM_PATH="$<TARGET_PROPERTY:DEMO,COM_FILE>"
  DEMO_ELF_PATH="$<TARGET_FILE:DEMO_elf>"
  HELLO_COM_PATH="$<TARGET_PROPERTY:HELLO,COM_FILE>"
  HELLO_ELF_PATH="$<TARGET_FILE:HELLO_elf>"
  GFXCALL_COM_PATH="$<TARGET_PROPERTY:GFXCALL,COM_FILE>"
  GFXCALL_ELF_PATH="$<TARGET_FILE:GFXCALL_elf>")
add_dependencies(pc98_emu_tests pc98emu pc98run DEMO HELLO GFXCALL)
gtest_discover_tests(pc98_emu_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)

# The routines' tests run against the real binary too, through those calls.
target_link_libraries(pc98_tests PRIVATE pc98emu_core)
target_compile_definitions(pc98_tests PRIVATE
  GFXCALL_COM_PATH="$<TARGET_PROPERTY:GFXCALL,COM_FILE>"
  GFXCALL_ELF_PATH="$<TARGET_FILE:GFXCALL_elf>")
add_dependencies(pc98_tests GFXCALL)
