/*
 * Shows a warning that a skin image failed to load. The text is built from the program's own
 * texts, then handed to the installed hook if there is one, or otherwise shown in a modal Qt
 * message box.
 */
#include "skin/SkinWarning.h"

#include <QMessageBox>
#include <utility>

#include "model/Texts.h"

namespace {
// A function-local static, so the hook exists on first use. It stays empty until
// SetSkinWarningHook installs one.
SkinWarningHook& Hook() {
    static SkinWarningHook hook;
    return hook;
}
}  // namespace

SkinWarningHook SetSkinWarningHook(SkinWarningHook hook) {
    // Returns the hook it replaces, so a caller can put it back. Passing an empty hook brings the
    // message box back.
    return std::exchange(Hook(), std::move(hook));
}

void ShowSkinImageWarning(const QString& imagePath) {
    const QString caption = QString::fromUtf8(Tx(TextId::SkinPromptCaption));
    const QString text =
        QString::fromUtf8(FormatText(Tx(TextId::SkinImageWarningFormat), Tx(TextId::SkinLoadImageFailed),
                                     imagePath.toUtf8().constData(), Tx(TextId::SkinFailed))
                              .c_str());
    if (Hook()) {
        Hook()(caption, text);
        return;
    }
    // A system box without owner: the bar it belongs to may not be shown yet.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.exec();
}
