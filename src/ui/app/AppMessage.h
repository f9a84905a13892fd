#pragma once

class QWidget;

// User messages of the app area, shown in the skinned message box over owner (waits for the user).
void ShowAppMessage(QWidget* owner, const char* utf8);
