#pragma once

#include <QString>

// The folder the file dialogs open in: the one a file was last opened or saved in during this run,
// else the user's documents folder. Window thread only.
QString LastFileFolder();
// Remembers the folder of a chosen file.
void RememberFileFolder(const QString& filePath);
