#pragma once

#include <QString>

#include "core/model/DeviceContext.h"
#include "core/model/Texts.h"

// The question asked before a command restarts the logger's recording, which erases the records it
// holds. The count is the one last read from the logger (connect or real-time poll); a block never
// read from a logger is all zeros, and then the question cannot name a number.
inline QString EraseRecordsQuestion(const DeviceParameters& block) {
    if (block == DeviceParameters(block.Capacity()))
        return QString::fromUtf8(Tx(TextId::AppEraseAllRecordsQuestion));
    const unsigned count = block.RecordCount();
    if (count == 1) return QString::fromUtf8(Tx(TextId::AppEraseOneRecordQuestion));
    return QString::fromStdString(FormatText(Tx(TextId::AppEraseRecordsQuestion), count));
}
