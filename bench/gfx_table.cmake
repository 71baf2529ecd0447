# The tables of routines on the real binary, through the call interface on the
# library's image, GFXBENCH.COM (the archive linked whole).
if(COMMAND pc98_add_call_image AND TARGET pc98emu_core)
  pc98_add_call_image(GFXBENCH)
  # count_<name>_table runs <name>_dos_table.cpp on the image.
  function(pc98_gfx_table name)
    add_executable(bench_${name}_dos_table ${CMAKE_CURRENT_SOURCE_DIR}/${name}_dos_table.cpp)
    pc98_host_target(bench_${name}_dos_table)
    target_link_libraries(bench_${name}_dos_table PRIVATE pc98emu_core)
    add_custom_target(count_${name}_table
      COMMAND bench_${name}_dos_table $<TARGET_PROPERTY:GFXBENCH,COM_FILE> $<TARGET_FILE:GFXBENCH_elf>
      DEPENDS bench_${name}_dos_table GFXBENCH
      USES_TERMINAL VERBATIM)
  endfunction()
  # The drawing routines' instructions and clocks per call and per pixel.
  pc98_gfx_table(gfx)
  # The display routines' clocks per call.
  pc98_gfx_table(display)
  # The spans, images, sprites, copies and clipped forms.
  pc98_gfx_table(images)
endif()
