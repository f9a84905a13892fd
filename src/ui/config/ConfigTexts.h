#pragma once

#include <QString>

#include "core/model/Texts.h"

// A text of the table as a QString, current edition.
inline QString CfgText(TextId id) {
    return QString::fromUtf8(Tx(id));
}
