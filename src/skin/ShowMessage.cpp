/*
 * Routes each message to an installed test hook, or else to a modal CMsgBox. The hook lives in a
 * function-local static that SetShowMessageHook swaps.
 */
#include "skin/ShowMessage.h"

#include <utility>

#include "skin/MsgBox.h"

namespace {
ShowMessageHook& Hook() {
    static ShowMessageHook hook;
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
