# Instruction counts of the drawing routines on the real binary: one .COM per
# call shape (bench/dos_count.cpp), run by `pc98emu --count`. The target
# count_gfx_dos prints the total of each; count_gfx_table (gfx_table.cmake)
# turns them into instructions per call and per pixel.
if(COMMAND pc98_add_com AND TARGET pc98emu)
  set(PC98_COUNT_CALLS
    "NONE|(void)0"
    "PIXEL|put_pixel(100, 100, 5, 0)"
    "LINE0_LONG|draw_line(639, 0, 0, 479, 5, 0)"
    "LINE0_SHORT|draw_line(7, 10, 0, 13, 5, 0)"
    "LINE1_LONG|draw_line(0, 0, 639, 479, 5, 0)"
    "LINE1_SHORT|draw_line(0, 10, 7, 13, 5, 0)"
    "LINE2_LONG|draw_line(100, 0, 0, 479, 5, 0)"
    "LINE2_SHORT|draw_line(3, 10, 0, 17, 5, 0)"
    "LINE3_LONG|draw_line(0, 0, 100, 479, 5, 0)"
    "LINE3_SHORT|draw_line(0, 10, 3, 17, 5, 0)"
    "BOX_ALIGNED|fill_box(40, 100, 71, 131, 5, 0)"
    "BOX_UNALIGNED|fill_box(41, 100, 72, 131, 5, 0)"
    "OUTLINE|draw_box(41, 100, 72, 131, 5, 0)")
  set(PC98_COUNT_RUNS)
  foreach(entry ${PC98_COUNT_CALLS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 shape)
    list(GET parts 1 call)
    pc98_add_com(CNT_${shape} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dos_count.cpp)
    set_target_properties(CNT_${shape} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_compile_definitions(CNT_${shape}_elf PRIVATE "COUNT_CALL=${call}" CALLS=1000)
    list(APPEND PC98_COUNT_RUNS
      COMMAND ${CMAKE_COMMAND} -E echo_append "${shape} "
      COMMAND $<TARGET_FILE:pc98emu> --count --quiet --no-png $<TARGET_PROPERTY:CNT_${shape},COM_FILE>)
    list(APPEND PC98_COUNT_DEPS CNT_${shape})
  endforeach()
  add_custom_target(count_gfx_dos ${PC98_COUNT_RUNS} DEPENDS pc98emu ${PC98_COUNT_DEPS} VERBATIM)
endif()
