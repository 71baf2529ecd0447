find_package(benchmark REQUIRED)
add_executable(bench_gfx_host ${CMAKE_CURRENT_SOURCE_DIR}/gfx_host_bench.cpp)
pc98_host_target(bench_gfx_host)
target_link_libraries(bench_gfx_host PRIVATE pc98gfx_host pc98host benchmark::benchmark)
