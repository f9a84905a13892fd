/*
 * Adds desktop conveniences around the main window. The shortcut table maps keys to title-bar
 * button ids. Each shortcut is owned by the window and goes through PressTitleButton, so a key
 * acts as a click would, and the key text is added to that button's tooltip. Ctrl+S calls the
 * window's PressSave directly. The command-line parser and the translator loader are separate
 * helpers used at start-up.
 */
#include "ui/app/DesktopSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QShortcut>
#include <QTranslator>

#include "core/model/Edition.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/skin/SkinButton.h"

namespace {
struct TitleShortcut {
    QKeyCombination keys;
    int button;
};

const TitleShortcut kTitleShortcuts[] = {
    {Qt::CTRL | Qt::Key_O, kBtnFileHandle},
    {QKeyCombination(Qt::Key_F5), kBtnHisdataDownload},
    {Qt::CTRL | Qt::Key_Q, kBtnClose},
    {QKeyCombination(Qt::Key_F11), kBtnMaximize},
};

void PressTitleButton(CPelnixDlg& window, int id) {
    CxSkinButton* button = window.TitleBar()->Button(id);
    // A shortcut is a way to press the button: a disabled or hidden button ignores it alike.
    if (!button || !button->isEnabled() || !button->isVisible() || button->geometry().isEmpty()) return;
    window.TitleBar()->OnCommand(id);
}
}  // namespace

QString RecordFileArgument(const QStringList& arguments) {
    // Starts at 1 to skip the program and skips options and empty arguments; e.g. {prog, -v,
    // a.rec} gives a.rec, {prog, --, -x} gives -x, and {prog, --} gives empty.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (!argument.startsWith(QLatin1Char('-')) && !argument.isEmpty()) return argument;
    }
    return QString();
}

bool InstallQtTranslations(QCoreApplication& application) {
    // The English edition installs no translator.
    if (!IsChineseEdition()) return false;
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries the combined catalogue first, then qtbase alone; the translator is parented to the
    // application and is deleted here only when neither catalogue loads.
    if (!translator->load(QStringLiteral("qt_zh_CN"), folder) &&
        !translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString TipWithShortcut(const QString& tip, const QString& shortcut) {
    if (shortcut.isEmpty()) return tip;
    // E.g. "Open" with "Ctrl+O" gives "Open (Ctrl+O)"; an empty tip gives the shortcut alone.
    return tip.isEmpty() ? shortcut : tip + QStringLiteral(" (") + shortcut + QLatin1Char(')');
}

void InstallMainShortcuts(CPelnixDlg& window) {
    for (const TitleShortcut& entry : kTitleShortcuts) {
        const QKeySequence sequence(entry.keys);
        // Parented to the window, so it is deleted with it and fires while that window is active.
        auto* shortcut = new QShortcut(sequence, &window);
        const int id = entry.button;
        // The window is both the capture and the connection's context, so the connection ends
        // before the reference could dangle.
        QObject::connect(shortcut, &QShortcut::activated, &window,
                         [&window, id] { PressTitleButton(window, id); });
        if (CxSkinButton* button = window.TitleBar()->Button(id))
            button->SetTooltip(
                TipWithShortcut(button->toolTip(), sequence.toString(QKeySequence::NativeText)));
    }
    auto* save = new QShortcut(QKeySequence(kSaveKeys), &window);
    QObject::connect(save, &QShortcut::activated, &window, [&window] { window.PressSave(); });
}
