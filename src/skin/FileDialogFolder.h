#pragma once

#include <QString>

// The folder the file dialogs open in: the one a file was last opened or saved in (kept in the
// settings file across runs), else the user's documents folder. Window thread only.
QString LastFileFolder();
// Remembers the folder of a chosen file, here and in the settings file.
void RememberFileFolder(const QString& filePath);
