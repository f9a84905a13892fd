/*
 * Each entry point first checks its own function-static hook and, when one is set, answers through
 * it without showing anything. Otherwise it makes a CMsgBox on the stack and runs it modally. The
 * Set functions swap the hook in and return the previous one, so a test can put it back.
 */
#include "ui/skin/ShowMessage.h"

#include <utility>

#include "ui/skin/MsgBox.h"

namespace {
ShowMessageHook& Hook() {
    static ShowMessageHook hook;
    return hook;
}
AskYesNoHook& QuestionHook() {
    static AskYesNoHook hook;
    return hook;
}
AskChoiceHook& ChoiceHook() {
    static AskChoiceHook hook;
    return hook;
}
}  // namespace

ShowMessageHook SetShowMessageHook(ShowMessageHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(QWidget* parent, const QString& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    CMsgBox box(text, parent);
    box.exec();
}

void ShowMessage(QWidget* parent, TextId id) {
    ShowMessage(parent, QString::fromUtf8(Tx(id)));
}

AskYesNoHook SetAskYesNoHook(AskYesNoHook hook) {
    return std::exchange(QuestionHook(), std::move(hook));
}

bool AskYesNo(QWidget* parent, const QString& text) {
    if (QuestionHook()) return QuestionHook()(text);
    CMsgBox box(text, parent, CMsgBox::Buttons::YesNo);
    return box.exec() == QDialog::Accepted;
}

AskChoiceHook SetAskChoiceHook(AskChoiceHook hook) {
    return std::exchange(ChoiceHook(), std::move(hook));
}

int AskChoice(QWidget* parent, const QString& text, const std::vector<MsgChoice>& choices, int cancelId) {
    // The hook receives only the question text, not the choices.
    if (ChoiceHook()) return ChoiceHook()(text);
    CMsgBox box(text, parent, CMsgBox::Buttons::None);
    // Only the first choice is made the default; comparing addresses keeps a later entry equal to
    // it from also becoming the default.
    for (const MsgChoice& choice : choices) box.AddChoice(choice.text, choice.id, &choice == &choices.front());
    const int answer = box.exec();
    // A button ends exec() with its own id; Esc and the close button give Rejected, which becomes
    // cancelId.
    return answer == QDialog::Rejected ? cancelId : answer;
}
