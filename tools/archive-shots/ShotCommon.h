#pragma once

#include <QByteArray>
#include <QString>

#include "store/ArchiveStore.h"

class QWidget;
class UnitTable;

// What the archive screenshot tools share.

// A record file of `records` records a `minutes` apart from start, two temperature channels; with
// alarm, limits 3.0 and 9.0 that a short peak every 181 records breaks.
QByteArray Recording(const char* model, const char* serial, qint64 start, int records, int minutes, int seed,
                     bool alarm);
// Stores bytes as imported from source, with the analysis summary the window's import stores.
ArchiveStore::Stored StoreRecording(ArchiveStore& store, const QByteArray& bytes, const QString& source,
                                    UnitTable& units);
// The edition (zh or en; true for en), the fonts and the popup skin from skinParent, and numbers in
// the C locale: what every shot needs once its QApplication stands.
bool PrepareShots(const char* edition, const char* skinParent);
// Saves the widget as it shows to path and says so on standard output.
bool SaveShot(QWidget* widget, const QString& path);
