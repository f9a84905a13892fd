/*
 * Collects menu items, then either hands them to a process-wide test hook or builds a styled QMenu
 * from them and runs it modally. The hook lives in one function-local static shared by every
 * SkinnedMenu, and Exec checks it first on each call, so a hook installed before Exec replaces the
 * popup entirely. Separators are items with id 0, which never come back as a choice.
 */
#include "ui/menus/SkinnedMenu.h"

#include <QMenu>
#include <utility>

#include "ui/skin/SkinStyle.h"

namespace {
// A function-local static is built on first use, whatever order static objects in other files
// start in.
SkinnedMenu::ExecHook& Hook() {
    static SkinnedMenu::ExecHook hook;
    return hook;
}
}  // namespace

void SkinnedMenu::AddItem(int id, const QString& text, bool enabled, bool checked) {
    items_.push_back({id, text, enabled, checked});
}

void SkinnedMenu::AddSeparator() {
    items_.push_back({0, QString(), false, false});
}

SkinnedMenu::ExecHook SkinnedMenu::SetExecHook(ExecHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

QString SkinnedMenu::StyleSheet() {
    using namespace SkinStyle;
    // The hover background is the accent colour at alpha 40 of 255, passed to the sheet as rgba
    // components.
    QColor hover = kAccent;
    hover.setAlpha(40);
    return QStringLiteral(
               "QMenu { background: #ffffff; border: 1px solid %1; border-radius: 4px; padding: 4px 0px; }"
               "QMenu::item { color: %2; padding: 6px 28px 6px 30px; margin: 0px 4px; border-radius: 3px; }"
               "QMenu::item:selected { background: rgba(%3, %4, %5, %6); color: %7; }"
               "QMenu::item:disabled { color: %8; background: transparent; }"
               "QMenu::separator { height: 1px; background: %1; margin: 4px 8px; }"
               "QMenu::indicator { width: 14px; height: 14px; left: 9px; }")
        .arg(kLine.name(), kText.name())
        .arg(hover.red())
        .arg(hover.green())
        .arg(hover.blue())
        .arg(hover.alpha())
        .arg(kAccentDark.darker(115).name(), kMutedText.name());
}

int SkinnedMenu::Exec(const QPoint& globalTopLeft) {
    if (Hook()) {
        const int id = Hook()(items_);
        for (const Item& item : items_)
            if (id != 0 && item.id == id) return item.enabled ? id : 0;
        return 0;
    }
    QMenu menu(owner_);
    menu.setStyleSheet(StyleSheet());
    for (const Item& item : items_) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        // Only checked items are made checkable, so unchecked rows show no indicator.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
    QAction* chosen = menu.exec(globalTopLeft);
    // Each action's data carries its command id, so the choice maps back without searching the
    // items.
    return chosen ? chosen->data().toInt() : 0;
}
