#pragma once

#include <QStringList>

#include "store/SqlDialect.h"

// The archive's tables, version by version. A database holds its version in schema_version; opening
// it runs the steps it lacks in one transaction. A step is never changed once released: a change of
// the tables is a new step.
namespace ArchiveSchema {
inline constexpr int kCurrentVersion = 3;

// The statements that take a database of version toVersion - 1 to toVersion (1..kCurrentVersion).
QStringList Step(const SqlDialect& dialect, int toVersion);
}  // namespace ArchiveSchema
