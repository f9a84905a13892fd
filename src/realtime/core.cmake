# The data side of the real-time monitoring: ring, reply decoding, poll, curve geometry. No Qt.
target_sources(zorva_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimePoll.cpp
)
