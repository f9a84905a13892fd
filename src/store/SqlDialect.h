#pragma once

#include <QString>
#include <QStringList>

#include "store/ArchiveLocation.h"

// What differs between the archive's two SQL engines; every other statement is the same text for both.
struct SqlDialect {
    QString driver;         // Qt SQL driver name
    QString package;        // the Debian package that brings the driver, for the message when it is missing
    QString idColumn;       // an integer key the engine numbers itself
    QString keyColumn;      // a 64-bit integer key the program numbers
    QString blobType;       // a column of bytes
    QStringList afterOpen;  // session settings run once per connection
    // Starts a write transaction that holds the archive's write lock until it ends, so that the head of
    // the audit chain read inside it is still the head when the next entry is appended.
    QStringList beginWrite;
    // Starts a transaction that reads one consistent state while others write.
    QString beginRead;
    // Recording bytes as files beside the database (a file database) rather than in its table.
    bool bytesInFiles = false;

    static const SqlDialect& For(ArchiveLocation::Kind kind);
    // A schema statement with its placeholders (%ID%, %KEY%, %BLOB%) filled in.
    QString Statement(const char* text) const;
};
