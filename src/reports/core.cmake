# The data side of the reports (no Qt).
target_sources(zorva_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfReportLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportSource.cpp
)
