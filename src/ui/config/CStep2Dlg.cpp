/*
 * Page 2 of the configuration wizard: Load copies the refresh mode and record interval from
 * WizardPages into the combo and the time picker, and Store copies them back. A change of the
 * combo reruns ApplySyncIntervalRule on the current values, and the picker shows any interval the
 * rule adjusts.
 */
#include "ui/config/CStep2Dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "core/config/WizardPages.h"

namespace {
// Positions in the combo, in the order addItems gives them below.
constexpr int kFastItem = 0;
constexpr int kSyncItem = 1;
}  // namespace

CStep2Dlg::CStep2Dlg(QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(CfgText(TextId::CfgStep2Group), this);
    group->setGeometry(DluX(4), DluY(4), DluX(173), DluY(127));
    auto* refreshLabel = new QLabel(CfgText(TextId::CfgRefresh), group);
    refreshLabel->setGeometry(DluX(14), DluY(26), DluX(44), 24);
    refresh_ = new QComboBox(group);
    refresh_->setObjectName(QStringLiteral("1003"));
    refresh_->addItems({CfgText(TextId::CfgRefreshFast), CfgText(TextId::CfgRefreshSync)});
    refresh_->setGeometry(DluX(60), DluY(26), DluX(90), 24);
    auto* intervalLabel = new QLabel(CfgText(TextId::CfgInterval), group);
    intervalLabel->setGeometry(DluX(14), DluY(52), DluX(44), 24);
    interval_ = new QTimeEdit(group);
    interval_->setObjectName(QStringLiteral("1004"));
    interval_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    interval_->setGeometry(DluX(60), DluY(52), DluX(90), 24);
    auto* note = new QLabel(CfgText(TextId::CfgStep2Note), group);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    note->setGeometry(DluX(14), DluY(80), DluX(150), DluY(36));
    connect(refresh_, &QComboBox::currentIndexChanged, this, &CStep2Dlg::OnRefreshChanged);
}

void CStep2Dlg::Load(const WizardPages& pages) {
    // The blocker keeps OnRefreshChanged from running while the stored values are shown, so Load
    // displays them without the sync rule applied.
    const QSignalBlocker blocker(refresh_);
    refresh_->setCurrentIndex(pages.syncRefresh ? kSyncItem : kFastItem);
    interval_->setTime(QTime(pages.intervalHours, pages.intervalMinutes, pages.intervalSeconds));
}

void CStep2Dlg::Store(WizardPages& pages) const {
    // Any index other than the sync item, including -1 with nothing selected, stores fast refresh.
    pages.syncRefresh = refresh_->currentIndex() == kSyncItem;
    const QTime t = interval_->time();
    pages.intervalHours = t.hour();
    pages.intervalMinutes = t.minute();
    pages.intervalSeconds = t.second();
}

void CStep2Dlg::OnRefreshChanged() {
    // A scratch WizardPages, so the wizard's own copy stays untouched until its Store call; Store
    // fills only the refresh and interval fields here.
    WizardPages pages;
    Store(pages);
    if (ApplySyncIntervalRule(pages))
        interval_->setTime(QTime(pages.intervalHours, pages.intervalMinutes, pages.intervalSeconds));
}
