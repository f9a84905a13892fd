#pragma once

#include <QStringList>

class QMimeData;
class QWidget;
struct DeviceContext;

// The record files a user hands the archive: chosen in an open dialog (several at once, in the last
// folder used) or dropped on the archive window. Window thread only.
QStringList ChooseRecordFiles(QWidget* parent, const DeviceContext& context);
// The local files among dropped data, in their order; empty when none is a record file (*.jc), so that
// a drop of only other things is refused before it lands.
QStringList DroppedRecordFiles(const QMimeData* data);
