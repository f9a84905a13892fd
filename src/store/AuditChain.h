#pragma once

#include <QByteArray>
#include <QString>

#include "core/history/RecordFile.h"
#include "store/ArchiveTypes.h"

// The hash chain of the audit trail. An entry's hash is the SHA-256 of its canonical form, which holds
// every field but the hash itself, the previous entry's hash included: editing an entry changes its
// hash, and removing one leaves the next entry naming a hash that is no longer there.
namespace AuditChain {
// The previous hash of the first entry.
QString GenesisHash();
// Version tag, then each field as its decimal byte length, ':', its UTF-8 bytes, '\n' (so no two
// different entries share a form, whatever their texts hold).
QByteArray Canonical(const AuditEntry& entry);
// Lower-case hex SHA-256 of Canonical(entry).
QString HashOf(const AuditEntry& entry);
// Lower-case hex SHA-256 of bytes (the same digest QCryptographicHash::Sha256 gives).
QString Sha256Hex(const QByteArray& bytes);
// The same of an image's pieces, one after the other.
QString Sha256Hex(const RecordFile::Image& image);
// The same of a file's bytes, read a megabyte at a time (nothing near its size is held); empty when
// the file cannot be read.
QString FileSha256Hex(const QString& path);
}  // namespace AuditChain
