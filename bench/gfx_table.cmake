# count_gfx_table: the drawing routines' instructions per call and per pixel
# on the real binary, from the .COM programs of dos_count.cmake.
if(TARGET count_gfx_dos AND TARGET pc98emu_core)
  add_executable(bench_gfx_dos_table ${CMAKE_CURRENT_SOURCE_DIR}/gfx_dos_table.cpp)
  pc98_host_target(bench_gfx_dos_table)
  target_link_libraries(bench_gfx_dos_table PRIVATE pc98emu_core)
  set(PC98_TABLE_ARGS)
  set(PC98_TABLE_DEPS)
  foreach(entry ${PC98_COUNT_CALLS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 shape)
    list(APPEND PC98_TABLE_ARGS "${shape}=$<TARGET_PROPERTY:CNT_${shape},COM_FILE>")
    list(APPEND PC98_TABLE_DEPS CNT_${shape})
  endforeach()
  add_custom_target(count_gfx_table
    COMMAND bench_gfx_dos_table ${PC98_TABLE_ARGS}
    DEPENDS bench_gfx_dos_table ${PC98_TABLE_DEPS}
    USES_TERMINAL VERBATIM)
endif()
