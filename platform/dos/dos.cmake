# Real-mode MS-DOS target, built by the host's g++ in its 16-bit mode
# (.code16gcc): the library as an archive, libpc98gfx.a, and .COM programs
# linked from it with crt0.S and com.ld (the flags and functions in
# cmake/pc98dos.cmake, shared with the installed package). Host-only flags
# (sanitizers) are applied per target by pc98_host_target() and never reach
# these targets.

include(${PROJECT_SOURCE_DIR}/cmake/pc98dos.cmake)
set_property(GLOBAL PROPERTY PC98_DOS_FILES ${CMAKE_CURRENT_LIST_DIR})
set_property(GLOBAL PROPERTY PC98_DOS_LIBRARY pc98::gfx)
set_property(GLOBAL PROPERTY PC98_DOS_START pc98::crt0)
set_property(GLOBAL PROPERTY PC98_DOS_WARNINGS ${PC98_WARNINGS})

# The start-up code, assembled here once for every program (the package
# installs the object): a project needs ASM only for assembly of its own.
add_library(pc98crt0 OBJECT ${CMAKE_CURRENT_LIST_DIR}/crt0.S)
pc98_dos_target(pc98crt0)
set_target_properties(pc98crt0 PROPERTIES EXPORT_NAME crt0)
add_library(pc98::crt0 ALIAS pc98crt0)

# The library's and the demonstration's own tuning, kept out of the headers
# that users include. Of -mtune=i386, i486, pentium and generic, pentium
# gives the fewest estimated clocks (pc98emu --cpu) on the 486, the 386 and
# the Pentium alike.
set(PC98_DOS_TUNE -mtune=pentium)

# The routines of assembly (routines/<routine>.S), each assembled in place of
# its portable C++, graphics/<routine>.cpp.
set(PC98_DOS_ROUTINES fill_box draw_line draw_box put_pixel draw_hline draw_vline put_image
  get_image put_sprite)
# The flag-keeping frames of routines whose work is C++ on DOS too
# (routines/<routine>.S, PF_KEEP_FLAGS2 and PF_KEEP_FLAGS_N of dos.h), by the
# source of their work, which they follow in the archive.
set(PC98_DOS_FRAMES_OF_display clear_pages)
set(PC98_DOS_FRAMES_OF_screen clear_screen)
set(PC98_DOS_FRAMES_OF_copy_rect copy_rect)
set(PC98_DOS_FRAMES_OF_clip fill_box_clipped draw_box_clipped draw_hline_clipped
  draw_vline_clipped put_image_clipped get_image_clipped put_sprite_clipped copy_rect_clipped)
set(PC98_DOS_FRAMES_OF_line_clip draw_line_clipped)

set(PC98_DOS_SOURCES)
foreach(source IN LISTS GRAPHICS_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  if(name IN_LIST PC98_DOS_ROUTINES)
    list(APPEND PC98_DOS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/routines/${name}.S)
    list(REMOVE_ITEM PC98_DOS_ROUTINES ${name})
  else()
    list(APPEND PC98_DOS_SOURCES ${source})
  endif()
  foreach(frame IN LISTS PC98_DOS_FRAMES_OF_${name})
    list(APPEND PC98_DOS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/routines/${frame}.S)
  endforeach()
endforeach()
if(PC98_DOS_ROUTINES)
  message(FATAL_ERROR "routines of assembly with no graphics/<routine>.cpp: ${PC98_DOS_ROUTINES}")
endif()

# The library alone: what a user's program links.
add_library(pc98gfx STATIC ${PC98_DOS_SOURCES})
pc98_dos_target(pc98gfx)
target_compile_options(pc98gfx PRIVATE ${PC98_DOS_TUNE})
# Its users include graphics/graphics.h and platform/platform.h from the top
# of this tree, or of the installed package's include folder.
target_include_directories(pc98gfx PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:include>)
set_target_properties(pc98gfx PROPERTIES EXPORT_NAME gfx)
add_library(pc98::gfx ALIAS pc98gfx)

pc98_add_com(DEMO SOURCES ${DEMO_SOURCES})
target_compile_options(DEMO_elf PRIVATE ${PC98_DOS_TUNE})
# The example program, for this tree's tests (examples/ builds its own).
if(PROJECT_IS_TOP_LEVEL)
  pc98_add_com(HELLO SOURCES ${PROJECT_SOURCE_DIR}/examples/hello_box.cpp)
  pc98_add_com(PAGES SOURCES ${PROJECT_SOURCE_DIR}/examples/pages.cpp)
  pc98_add_com(CIRCLES SOURCES ${PROJECT_SOURCE_DIR}/examples/circles.cpp
    ${PROJECT_SOURCE_DIR}/examples/circle/circle.cpp)
  pc98_add_com(SPRITE SOURCES ${PROJECT_SOURCE_DIR}/examples/sprite.cpp
    ${PROJECT_SOURCE_DIR}/examples/circle/circle.cpp)
endif()
