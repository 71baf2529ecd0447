# The demonstration's sources, for DEMO.COM and the host runner alike.
set(DEMO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/phases.cpp
)
