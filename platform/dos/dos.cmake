# Real-mode MS-DOS target, built by the host's g++ in its 16-bit mode
# (.code16gcc): the library as an archive, libpc98gfx.a, and .COM programs
# linked from it with crt0.S and com.ld. Host-only flags (sanitizers) are
# applied per target by pc98_host_target() and never reach these targets.

set(PC98_DOS_DIR ${CMAKE_CURRENT_LIST_DIR})

set(PC98_DOS_FLAGS
  -m16 -march=i386 -Wa,-march=i386+387
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-pic -fno-pie -fno-stack-protector -fcf-protection=none
  -fno-delete-null-pointer-checks --param=min-pagesize=0
  -nostdlib -O2 -mpreferred-stack-boundary=2)

# One segment holds code and data alike: ld's note on that is no news here.
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,--no-warn-rwx-segments PC98_LD_NO_WARN_RWX)
set(PC98_DOS_LINK_FLAGS -m16 -nostdlib -static -no-pie -Wl,--build-id=none)
if(PC98_LD_NO_WARN_RWX)
  list(APPEND PC98_DOS_LINK_FLAGS -Wl,--no-warn-rwx-segments)
endif()

# Compile options of every DOS object (library, program, examples).
function(pc98_dos_target t)
  target_compile_options(${t} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${PC98_DOS_FLAGS} ${PC98_WARNINGS}>
    $<$<COMPILE_LANGUAGE:ASM>:-m16 -Wa,-march=i386>)
  target_compile_definitions(${t} PRIVATE PC98_DOS)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# The library's and the demonstration's own tuning, kept out of the headers
# that users include. Of -mtune=i386, i486, pentium and generic, pentium
# gives the fewest estimated clocks (pc98emu --cpu) on the 486, the 386 and
# the Pentium alike.
set(PC98_DOS_TUNE -mtune=pentium)

# The library alone: what a user's program links.
add_library(pc98gfx STATIC ${GRAPHICS_SOURCES})
pc98_dos_target(pc98gfx)
target_compile_options(pc98gfx PRIVATE ${PC98_DOS_TUNE})

# pc98_add_com(NAME [EXCLUDE_FROM_ALL] SOURCES src...): NAME.COM in the build
# directory from the sources, the library and the start-up code. The target
# NAME builds it; its property COM_FILE is the file's path; the target
# NAME_elf is the linked image with its symbols (NAME.elf, and NAME.map).
function(pc98_add_com name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "EXCLUDE_FROM_ALL" "" "SOURCES")
  set(elf ${name}_elf)
  set(all ALL)
  set(exclude)
  if(ARG_EXCLUDE_FROM_ALL)
    set(all)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${elf} ${exclude} ${PC98_DOS_DIR}/crt0.S ${ARG_SOURCES})
  pc98_dos_target(${elf})
  set_target_properties(${elf} PROPERTIES OUTPUT_NAME ${name}.elf LINK_DEPENDS ${PC98_DOS_DIR}/com.ld)
  target_link_options(${elf} PRIVATE
    ${PC98_DOS_LINK_FLAGS} -Wl,-T,${PC98_DOS_DIR}/com.ld
    -Wl,-Map,${CMAKE_BINARY_DIR}/${name}.map)
  target_link_libraries(${elf} PRIVATE pc98gfx)
  set(com ${CMAKE_BINARY_DIR}/${name}.COM)
  add_custom_command(OUTPUT ${com}
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${elf}> ${com}
    DEPENDS ${elf}
    COMMENT "Making ${name}.COM")
  add_custom_target(${name} ${all} DEPENDS ${com})
  set_target_properties(${name} PROPERTIES COM_FILE ${com})
endfunction()

pc98_add_com(DEMO SOURCES ${DEMO_SOURCES})
target_compile_options(DEMO_elf PRIVATE ${PC98_DOS_TUNE})
pc98_add_com(HELLO SOURCES ${PROJECT_SOURCE_DIR}/examples/hello_box.cpp)
