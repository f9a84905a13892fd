#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/model/Texts.h"

class QWidget;

// Shows text in the skinned message box (CMsgBox) and waits until it is closed. All user messages
// go through here. GUI thread only.
void ShowMessage(QWidget* parent, const QString& text);
void ShowMessage(QWidget* parent, TextId id);

// Tests install a hook that receives each message instead of the modal box (ShowMessage then
// returns at once). An empty function restores the box. Returns the previous hook.
using ShowMessageHook = std::function<void(const QString& text)>;
ShowMessageHook SetShowMessageHook(ShowMessageHook hook);

// Asks a yes/no question in the skinned message box and waits for the answer; No is the default
// (Enter, Esc and the close button answer No). True for Yes. GUI thread only.
bool AskYesNo(QWidget* parent, const QString& text);

// Tests answer instead of the user: the hook receives each question and returns the answer (the
// box is not shown). An empty function restores the box. Returns the previous hook.
using AskYesNoHook = std::function<bool(const QString& text)>;
AskYesNoHook SetAskYesNoHook(AskYesNoHook hook);

// One answer of AskChoice: its text and the control id of its button.
struct MsgChoice {
    TextId text;
    int id;
};
// Asks a question with several answers in the skinned message box and waits for the answer; the
// first answer is the default (Enter), Esc and the close button give cancelId. Returns the id of the
// answer. GUI thread only.
int AskChoice(QWidget* parent, const QString& text, const std::vector<MsgChoice>& choices, int cancelId);

// Tests answer instead of the user: the hook receives each question and returns the id of the answer
// (the box is not shown). An empty function restores the box. Returns the previous hook.
using AskChoiceHook = std::function<int(const QString& text)>;
AskChoiceHook SetAskChoiceHook(AskChoiceHook hook);
