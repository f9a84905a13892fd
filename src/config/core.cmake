# The wizard's data, validation and write sequence, and the key file of zorva-cli: no Qt.
target_sources(zorva_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfigFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WizardFinish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WizardPages.cpp
)
