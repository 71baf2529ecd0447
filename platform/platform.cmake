# The backends of platform/platform.h, each from its own folder: the host
# backend always (the host build and its tests), the real-mode DOS backend
# with its library and .COM programs when PC98_DOS is on.
include(${CMAKE_CURRENT_LIST_DIR}/host/host.cmake)
if(PC98_DOS)
  include(${CMAKE_CURRENT_LIST_DIR}/dos/dos.cmake)
endif()
