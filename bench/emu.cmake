# DEMO.COM under the CPU emulator: `cmake --build --preset host --target
# bench-emu` prints its size, the instructions of one run and the wall time.
if(TARGET pc98emu_core AND TARGET DEMO)
  add_executable(bench_emu_demo ${CMAKE_CURRENT_SOURCE_DIR}/emu_demo_bench.cpp)
  pc98_host_target(bench_emu_demo)
  target_link_libraries(bench_emu_demo PRIVATE pc98emu_core)
  add_custom_target(bench-emu
    COMMAND bench_emu_demo $<TARGET_PROPERTY:DEMO,COM_FILE>
    DEPENDS bench_emu_demo DEMO
    USES_TERMINAL VERBATIM)
endif()

# The emulator's own speed against the processor it prices: `cmake --build
# --preset host --target bench-emu-speed` (tools/bench --speed pins it to a core).
if(TARGET pc98emu_core AND TARGET DEMO)
  add_executable(bench_emu_speed ${CMAKE_CURRENT_SOURCE_DIR}/emu_speed_bench.cpp)
  pc98_host_target(bench_emu_speed)
  target_link_libraries(bench_emu_speed PRIVATE pc98emu_core)
  add_custom_target(bench-emu-speed
    COMMAND bench_emu_speed $<TARGET_PROPERTY:DEMO,COM_FILE>
    DEPENDS bench_emu_speed DEMO
    USES_TERMINAL VERBATIM)
endif()
