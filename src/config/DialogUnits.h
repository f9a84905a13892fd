#pragma once

// Dialog units of the dialog layouts to pixels: the wizard's 181 x 135 unit pages are 317 x 219 pixels.
inline int DluX(int units) {
    return units * 7 / 4;
}
inline int DluY(int units) {
    return units * 13 / 8;
}
