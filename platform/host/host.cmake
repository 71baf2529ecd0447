# Host backend of platform/platform.h: the state it keeps (host.cpp). The
# accessors themselves are inline in host.h.
add_library(pc98platform_host STATIC ${CMAKE_CURRENT_LIST_DIR}/host.cpp)
pc98_host_target(pc98platform_host)
target_compile_options(pc98platform_host PRIVATE ${PC98_FREESTANDING_FLAGS})
