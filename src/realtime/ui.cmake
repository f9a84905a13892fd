# The real-time window, its chart area, its poll thread and its options dialog.
target_sources(zorva_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CRealConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRealdataDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRealtimeChartArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CRealtimePoller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealtimeChartRenderer.cpp
)
