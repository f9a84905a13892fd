#pragma once

#include <QFont>
#include <QWidget>

// Dialog units of the dialog layouts to pixels: the wizard's 181 x 135 unit pages are 317 x 219 pixels.
inline int DluX(int units) {
    return units * 7 / 4;
}
inline int DluY(int units) {
    return units * 13 / 8;
}

// The layouts are measured for a 9-point dialog font; a larger desktop font would not fit them.
inline void UseDialogFont(QWidget* dialog) {
    QFont font = dialog->font();
    font.setPointSize(9);
    dialog->setFont(font);
}
