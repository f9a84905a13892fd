#pragma once

#include <QKeyCombination>
#include <QString>
#include <QStringList>

class CPelnixDlg;
class QCoreApplication;

// What a Linux desktop expects around the main window: keyboard shortcuts, Qt's own dialog texts in
// the edition's language, and a record file named on the command line. Window thread only.

// The record file named on the command line (the first argument that is not an option, or the one
// after "--"); empty when none. arguments[0] is the program.
QString RecordFileArgument(const QStringList& arguments);

// Loads Qt's own translations for the Chinese edition ("Look in", "Cancel" of the file dialogs).
// Returns false when none could be loaded (English edition, or the translations are not installed).
bool InstallQtTranslations(QCoreApplication& application);

// Ctrl+O open, Ctrl+S save, F5 download, Ctrl+Q close, F11 maximize, each acting like the title-bar
// button it stands for (and doing nothing while that button is disabled or hidden); the shortcuts
// are added to the buttons' tooltips.
void InstallMainShortcuts(CPelnixDlg& window);

// Ctrl+S: the history window's save button.
inline constexpr QKeyCombination kSaveKeys = Qt::CTRL | Qt::Key_S;

// The tooltip text with the shortcut appended, e.g. "Open record file (Ctrl+O)".
QString TipWithShortcut(const QString& tip, const QString& shortcut);
