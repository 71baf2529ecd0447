# What --record costs: `cmake --build --preset host --target bench-record`
# prints the demonstration's wall time with and without it, under the CPU
# emulator and in the host build.
if(TARGET pc98emu_core AND TARGET DEMO)
  add_executable(bench_record ${CMAKE_CURRENT_SOURCE_DIR}/record_bench.cpp)
  pc98_host_target(bench_record)
  target_link_libraries(bench_record PRIVATE pc98front_emu demo_host pc98watch)
  add_custom_target(bench-record
    COMMAND bench_record $<TARGET_PROPERTY:DEMO,COM_FILE>
    DEPENDS bench_record DEMO
    USES_TERMINAL VERBATIM)
endif()
