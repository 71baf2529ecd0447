# Watching a run: the recording (giflib) and the window (SDL2). The window is
# left out only when SDL2 is missing; --window then says so.
find_package(GIF REQUIRED)
add_library(pc98watch STATIC ${CMAKE_CURRENT_LIST_DIR}/gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record.cpp ${CMAKE_CURRENT_LIST_DIR}/watch.cpp)
pc98_host_target(pc98watch)
target_link_libraries(pc98watch PUBLIC pc98cpu pc98front GIF::GIF)

find_package(SDL2 CONFIG)
if(SDL2_FOUND)
  target_sources(pc98watch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
  target_link_libraries(pc98watch PUBLIC SDL2::SDL2)
else()
  message(STATUS "SDL2 not found: the runners are built without --window")
  target_sources(pc98watch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_none.cpp)
endif()
