# The widget side of the reports.
target_sources(zorva_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AtomicSaveDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPrintDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveHistoryCommand.cpp
)
