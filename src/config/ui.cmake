# The prompt, the wizard and its pages, and the clock, system, serial-port and device-information dialogs.
target_sources(zorva_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CConfigWriteWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDevConfigDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDeviceInfoDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPromptDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSerialConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CStep1Dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CStep2Dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CStep3Dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CStep4Dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSystemConfigDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTimeCheckDlg.cpp
)
