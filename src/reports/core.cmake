# The data side of the reports (no Qt).
target_sources(zorva_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryExport.cpp
)
