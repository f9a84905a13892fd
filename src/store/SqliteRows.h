#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

class QSqlDatabase;
struct sqlite3_stmt;

// One row of a statement run on SQLite's own connection under a Qt SQL database (see ForEachSqliteRow).
// Qt's driver hands every text to the program as UTF-16 that the engine converts and allocates value by
// value, then copies it into a variant: in a list of thousands of recordings that is where most of the
// time goes. Here a text is made once from the engine's UTF-8, and a value equal to the one above it in
// its column is the same shared string (loggers, who stored them and their verdicts repeat row after row).
class SqliteRow {
public:
    bool Null(int column) const;
    qint64 Int(int column) const;
    // A null value gives a null string, an empty text an empty one, as Qt's driver gives them.
    QString Text(int column) const;

private:
    friend struct SqliteRowsAccess;
    struct Last {
        std::string bytes;
        QString text;
        bool set = false;
    };
    sqlite3_stmt* statement_ = nullptr;
    mutable std::vector<Last> last_;
};

struct SqliteRowsRun {
    bool ran = false;  // false: not a SQLite connection of the library this program links (use Qt's driver)
    QString error;     // the engine's message when the statement failed
};
// Runs sql with values bound to its ? placeholders in order (integers, texts, nulls) on db's connection,
// from the thread that owns it, and hands each row to row.
SqliteRowsRun ForEachSqliteRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                               const std::function<void(const SqliteRow&)>& row);
