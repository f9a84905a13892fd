#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The images of the skin files, decoded once. A skin names the same file many times (a bar's
// background for each of its four states), and decoding is most of the time a bar takes to make: a
// file is decoded once for as long as its bytes stay the same. The bytes are read again at every
// request, so an image edited on disk shows exactly as it would without the copy. Any thread.

// QImage(path), or the copy of it decoded from the same bytes.
QImage SkinImage(const QString& path);
// The same converted to Format_ARGB32_Premultiplied (a null image stays null).
QImage PremultipliedSkinImage(const QString& path);

// Decodes these files side by side, on as many threads as the machine has cores, before they are
// asked for one by one. Returns when all are done.
void DecodeSkinImages(const QStringList& paths);

// The image file names (values ending in .png, .bmp, .jpg, .jpeg or .gif) that a skin file names, in
// file order, each once: what the bar made from it will ask for.
QStringList ImageNamesInSkinFile(const QString& iniPath);
