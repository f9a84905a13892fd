#pragma once

#include "skin/PopDlgFrame.h"

class QLabel;
class QPushButton;

// The skinned message box: a popup frame titled "提示"/"Prompt" with an icon, the message text
// (control 1100) and the button 1007 "确定"/"OK" (accepts). The close button rejects.
// As a question it has "是"/"Yes" (1101, accepts) and "否"/"No" (1102, rejects) instead, and No is
// the default, so that Enter or Escape never says yes to something that cannot be undone.
// Callers normally use ShowMessage or AskQuestion (ShowMessage.h). GUI thread only.
class CMsgBox : public CPopDlgFrame {
    Q_OBJECT
public:
    static constexpr int kTextId = 1100;
    static constexpr int kOkId = 1007;
    static constexpr int kYesId = 1101;
    static constexpr int kNoId = 1102;

    enum Kind { Message, Question };

    explicit CMsgBox(const QString& text, QWidget* parent = nullptr, Kind kind = Message);
    QString Text() const;
    // OK, or No for a question: the button Enter presses.
    QPushButton* OkButton() const { return ok_; }
    QPushButton* YesButton() const { return yes_; }  // null unless a question

private:
    QLabel* text_;
    QPushButton* ok_;
    QPushButton* yes_ = nullptr;
};
