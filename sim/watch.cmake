# Watching a run: the recording (giflib) and the window (SDL2). The window is
# left out only when SDL2 is missing; --window then says so.
find_package(GIF REQUIRED)
target_sources(pc98front PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record.cpp ${CMAKE_CURRENT_LIST_DIR}/watch.cpp)
target_link_libraries(pc98front PUBLIC GIF::GIF)

find_package(SDL2 CONFIG)
if(SDL2_FOUND)
  target_sources(pc98front PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
  target_link_libraries(pc98front PUBLIC SDL2::SDL2)
else()
  message(STATUS "SDL2 not found: the runners are built without --window")
  target_sources(pc98front PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_none.cpp)
endif()
