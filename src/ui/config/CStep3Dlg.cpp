/*
 * Page 3 of the wizard holds the record, start and stop settings. The constructor puts both stop
 * rows on the same line and lays a fixed label over each mode combo. ApplyRules then uses the
 * three combos to decide which of the overlapping widgets are shown and which are enabled. Load
 * fills every control with signals blocked and runs ApplyRules once, and each later combo change
 * runs it again. Store reads all controls back into WizardPages, whether they are shown or enabled
 * or not.
 */
#include "ui/config/CStep3Dlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "core/config/WizardPages.h"

namespace {
// The x positions and widths are in dialog units, while the y values passed to the helpers are
// already pixels from DluY and the heights are 24 px.
constexpr int kLabelX = 8, kLabelWidth = 44, kFieldX = 54;

QLabel* AddLabel(QWidget* parent, TextId text, int y, const char* id = nullptr) {
    auto* label = new QLabel(CfgText(text), parent);
    if (id) label->setObjectName(QString::fromLatin1(id));
    label->setGeometry(DluX(kLabelX), y, DluX(kLabelWidth), 24);
    return label;
}

QComboBox* AddCombo(QWidget* parent, const char* id, int y, std::initializer_list<TextId> items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    for (TextId item : items) combo->addItem(CfgText(item));
    combo->setGeometry(DluX(kFieldX), y, DluX(110), 24);
    return combo;
}

// Date and time edits go to the caller through the out-pointers; the time picker sits 62 units
// right of the field start, 2 units past the 60-unit date edit.
void AddPickers(QWidget* parent, int y, const char* dateId, const char* timeId, QDateEdit** date,
                QTimeEdit** time) {
    *date = new QDateEdit(parent);
    (*date)->setObjectName(QString::fromLatin1(dateId));
    (*date)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    (*date)->setCalendarPopup(true);
    // The logger's year byte holds 2000 to 2207; other years would come back as another date.
    (*date)->setDateRange(QDate(2000, 1, 1), QDate(2207, 12, 31));
    (*date)->setGeometry(DluX(kFieldX), y, DluX(60), 24);
    *time = new QTimeEdit(parent);
    (*time)->setObjectName(QString::fromLatin1(timeId));
    (*time)->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    (*time)->setGeometry(DluX(kFieldX + 62), y, DluX(48), 24);
}

void SetPickers(QDateEdit* date, QTimeEdit* time, const WizardTime& t) {
    date->setDate(QDate(t.year, t.month, t.day));
    time->setTime(QTime(t.hour, t.minute, t.second));
}

// The braces fill WizardTime in declaration order, so its members must run year, month, day, hour,
// minute, second.
WizardTime ReadPickers(const QDateEdit* date, const QTimeEdit* time) {
    const QDate d = date->date();
    const QTime t = time->time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}
}  // namespace

CStep3Dlg::CStep3Dlg(QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(CfgText(TextId::CfgStep3Group), this);
    group->setGeometry(DluX(4), DluY(4), DluX(173), DluY(127));
    const int rows[] = {DluY(12), DluY(28), DluY(44), DluY(60), DluY(76)};

    AddLabel(group, TextId::CfgRecordMode, rows[0]);
    recordMode_ = AddCombo(group, "1006", rows[0], {TextId::CfgModeManual, TextId::CfgModeAuto});
    AddLabel(group, TextId::CfgStartMode, rows[1]);
    startMode_ = AddCombo(group, "1007", rows[1], {TextId::CfgStartImmediate, TextId::CfgStartTimed});
    manualStart_ = new QLabel(CfgText(TextId::CfgStartManual), group);
    manualStart_->setObjectName(QStringLiteral("1038"));
    // Same rectangle as the combo, and ApplyRules shows only one of the two at a time.
    manualStart_->setGeometry(startMode_->geometry());
    AddLabel(group, TextId::CfgStartTime, rows[2]);
    AddPickers(group, rows[2], "1095", "1096", &startDate_, &startTime_);
    AddLabel(group, TextId::CfgStopMode, rows[3]);
    stopMode_ = AddCombo(
        group, "1010", rows[3],
        {TextId::CfgStopMemoryFull, TextId::CfgStopTimed, TextId::CfgStopFifo, TextId::CfgStopByCount});
    manualStop_ = new QLabel(CfgText(TextId::CfgStopManual), group);
    manualStop_->setObjectName(QStringLiteral("1039"));
    manualStop_->setGeometry(stopMode_->geometry());
    stopTimeLabel_ = AddLabel(group, TextId::CfgStopTime, rows[4], "1035");
    // The stop-time and stop-count rows share rows[4]; the count widgets start hidden, so the time
    // row is the one that shows first.
    AddPickers(group, rows[4], "1097", "1098", &stopDate_, &stopTime_);
    stopCountLabel_ = AddLabel(group, TextId::CfgStopCount, rows[4], "1036");
    stopCount_ = new QLineEdit(group);
    stopCount_->setObjectName(QStringLiteral("1037"));
    // Digits only, like a numeric edit; more than 65535 is refused at Finish with its own message.
    stopCount_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this));
    stopCount_->setGeometry(DluX(kFieldX), rows[4], DluX(60), 24);
    stopCountLabel_->hide();
    stopCount_->hide();
    manualStart_->hide();
    manualStop_->hide();

    auto* note = new QLabel(CfgText(TextId::CfgStep3Note), group);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    note->setGeometry(DluX(kLabelX), DluY(94), DluX(160), DluY(30));

    // Every change of any of the three combos reruns the rules.
    for (QComboBox* combo : {recordMode_, startMode_, stopMode_})
        connect(combo, &QComboBox::currentIndexChanged, this, &CStep3Dlg::ApplyRules);
}

void CStep3Dlg::Load(const WizardPages& pages) {
    {
        // Blocked so ApplyRules does not run after each single index while the pickers still hold
        // old values; it runs once at the end instead.
        const QSignalBlocker a(recordMode_), b(startMode_), c(stopMode_);
        recordMode_->setCurrentIndex(pages.recordMode);
        startMode_->setCurrentIndex(pages.startMode);
        stopMode_->setCurrentIndex(pages.stopMode);
    }
    SetPickers(startDate_, startTime_, pages.startTime);
    SetPickers(stopDate_, stopTime_, pages.stopTime);
    stopCount_->setText(QString::number(pages.stopCount));
    ApplyRules();
}

void CStep3Dlg::Store(WizardPages& pages) const {
    // Any index but the auto item, including -1, stores manual mode.
    pages.recordMode = recordMode_->currentIndex() == kRecordAuto ? kRecordAuto : kRecordManual;
    pages.startMode = startMode_->currentIndex();
    pages.stopMode = stopMode_->currentIndex();
    pages.startTime = ReadPickers(startDate_, startTime_);
    pages.stopTime = ReadPickers(stopDate_, stopTime_);
    // Empty text reads as 0; the validator allows at most ten digits, which fit in a long long.
    pages.stopCount = stopCount_->text().toLongLong();
}

void CStep3Dlg::ApplyRules() {
    // Manual recording disables every start and stop control and puts the two fixed labels in the
    // combos' place; the stop row keeps whichever of time or count was last shown.
    if (recordMode_->currentIndex() != kRecordAuto) {
        for (QWidget* w : std::initializer_list<QWidget*>{startMode_, startDate_, startTime_, stopMode_,
                                                          stopDate_, stopTime_, stopCount_})
            w->setEnabled(false);
        startMode_->hide();
        stopMode_->hide();
        manualStart_->show();
        manualStop_->show();
        return;
    }
    startMode_->setEnabled(true);
    stopMode_->setEnabled(true);
    startMode_->show();
    stopMode_->show();
    manualStart_->hide();
    manualStop_->hide();

    // The start pickers can be used only with timed start.
    const bool timedStart = startMode_->currentIndex() == kStartTimed;
    startDate_->setEnabled(timedStart);
    startTime_->setEnabled(timedStart);

    // The cases compare the combo position with the kStop constants, so these must equal the item
    // positions set in the constructor.
    switch (stopMode_->currentIndex()) {
        case kStopByCount:
            for (QWidget* w : std::initializer_list<QWidget*>{stopTimeLabel_, stopDate_, stopTime_})
                w->hide();
            stopCountLabel_->show();
            stopCount_->show();
            stopCount_->setEnabled(true);
            break;
        case kStopTimed:
            for (QWidget* w : std::initializer_list<QWidget*>{stopTimeLabel_, stopDate_, stopTime_})
                w->show();
            stopDate_->setEnabled(true);
            stopTime_->setEnabled(true);
            stopCountLabel_->hide();
            stopCount_->hide();
            break;
        // Any other stop mode, or no selection, only disables and never shows or hides, so after
        // by-count the count edit stays visible but greyed out.
        default:
            stopDate_->setEnabled(false);
            stopTime_->setEnabled(false);
            stopCount_->setEnabled(false);
            break;
    }
}
