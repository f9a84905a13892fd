#include "ui/skin/SkinWarning.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "core/model/Texts.h"

namespace {
SkinWarningHook& Hook() {
    static SkinWarningHook hook;
    return hook;
}
}  // namespace

SkinWarningHook SetSkinWarningHook(SkinWarningHook hook) {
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
    // The path is one long word: the box gets the width of the whole line (up to the screen's)
    // instead of breaking it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().width() - 160 : 1000;
    const int needed = QFontMetrics(box.font()).horizontalAdvance(text) + 16;
    box.setStyleSheet(
        QStringLiteral("QLabel#qt_msgbox_label { min-width: %1px; }").arg(std::min(needed, limit)));
    box.exec();
}
