#pragma once

#include "core/model/Texts.h"
#include "ui/skin/PopDlgFrame.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

// The skinned message box: a popup frame titled "提示"/"Prompt" with an icon, the message text
// (control 1100) and the button 1007 "确定"/"OK" (accepts). The close button rejects.
// The question variant has "是"/"Yes" (1106, accepts) and "否"/"No" (1107, rejects) instead, No being
// the default: Enter, Esc and the close button all answer No.
// Callers normally use ShowMessage or AskYesNo (ShowMessage.h). GUI thread only.
class CMsgBox : public CPopDlgFrame {
    Q_OBJECT
public:
    static constexpr int kTextId = 1100;
    static constexpr int kOkId = 1007;
    static constexpr int kYesId = 1106;
    static constexpr int kNoId = 1107;

    // None: the caller adds its answers with AddChoice.
    enum class Buttons { Ok, YesNo, None };

    explicit CMsgBox(const QString& text, QWidget* parent = nullptr, Buttons buttons = Buttons::Ok);
    QString Text() const;
    // Null in the variant without that button.
    QPushButton* OkButton() const { return ok_; }
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }
    // Adds an answer after the others: its button (object name id) closes the box with id as result.
    QPushButton* AddChoice(TextId text, int id, bool isDefault);

private:
    QPushButton* AddButton(TextId text, int id, bool isDefault);

    QLabel* text_;
    QHBoxLayout* buttonRow_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
};
