# The data side of the history: no Qt. ChannelListRows gives the channel-list cell texts that the
# history window and the exports share.
target_sources(zorva_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BlockSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelListRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelSeries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryDataSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordFile.cpp
)
