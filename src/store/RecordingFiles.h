#pragma once

#include <QByteArray>
#include <QString>

#include "core/history/RecordFile.h"

// The bytes of a file archive's recordings, kept as files named by their SHA-256 in a folder beside
// the database ("archive.sqlite-recordings/ab/abcd….jc"). SQLite writes a large value twice (its log,
// then the database) through its pages; a file is written once, as the save button writes one, and is
// hashed on a second core while it is written.
//
// A file is complete or absent under its name: it is written under a temporary name, flushed to the
// disk and then renamed. The database row that names a hash is what makes a recording; a file without
// a row (a store killed before its commit) is never listed.
class RecordingFiles {
public:
    explicit RecordingFiles(const QString& databasePath);

    struct Written {
        int error = 0;          // errno of the first failure; 0 when written
        QString sha256;         // the bytes' hash (lower-case hex)
        QString temporaryPath;  // where the bytes wait until Place puts them under their hash
    };
    // Writes the pieces to a new temporary file in the folder and hashes them meanwhile.
    Written WriteTemporary(const RecordFile::Image& image) const;
    // Puts a written file under its hash (replacing a file of the same bytes); errno or 0.
    int Place(const Written& written) const;
    // Removes a temporary file that was not placed.
    static void Discard(const Written& written);

    QString Folder() const { return folder_; }
    QString PathOf(const QString& sha256) const;
    bool Exists(const QString& sha256) const;
    // The whole file; errno or 0 (ENOENT when there is none).
    int Read(const QString& sha256, QByteArray* out) const;

    // Deleting a recording: its file is first moved aside (so that a deletion that is not committed can
    // put it back), then removed for good. Each returns errno or 0; a missing file is no failure.
    int MoveAside(const QString& sha256) const;
    int PutBack(const QString& sha256) const;
    void RemoveAside(const QString& sha256) const;

private:
    QString AsidePathOf(const QString& sha256) const;
    QString folder_;
};
