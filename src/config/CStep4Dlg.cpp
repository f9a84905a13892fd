/*
 * Wizard page 4: one row per channel, with upper and lower alarm limits and an alarm switch. The
 * constructor builds every row disabled. Load enables only the rows whose channel is present and
 * fills them from WizardPages. Store writes every row back, resizing pages.rows to the number of
 * rows built. The page keeps each row's present flag itself, so Store returns whatever Load was
 * given for it.
 */
#include "config/CStep4Dlg.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "config/ConfigTexts.h"
#include "config/DialogUnits.h"
#include "config/WizardPages.h"

namespace {
// Each channel takes three consecutive ids, in the order upper, lower, switch: channel 2 (i = 1)
// gets 1014, 1015 and 1016.
constexpr int kFirstUpperId = 1011;

// Limits are shown with one decimal, so 25 becomes "25.0", matching the validator's one decimal
// place.
QString LimitText(double value) {
    return QString::asprintf("%.1f", value);
}
}  // namespace

CStep4Dlg::CStep4Dlg(int rows, QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(CfgText(TextId::CfgStep4Group), this);
    group->setGeometry(DluX(4), DluY(4), DluX(173), DluY(127));
    const int top = 22;
    // With more than six rows the layout is packed tighter, using 22 px steps and 20 px fields
    // instead of 28 and 22.
    const int step = rows > 6 ? 22 : 28;
    const int height = rows > 6 ? 20 : 22;
    auto* validator = new QDoubleValidator(-3276.8, 3276.7, 1, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    for (int i = 0; i < rows; ++i) {
        const int y = top + i * step;
        auto* name = new QLabel(QString::fromStdString(FormatText(Tx(TextId::CfgChannel), i + 1)), group);
        name->setGeometry(8, y, 62, height);
        auto* upperLabel = new QLabel(CfgText(TextId::CfgUpper), group);
        upperLabel->setGeometry(72, y, 34, height);
        Row row;
        row.upper = new QLineEdit(QStringLiteral("0"), group);
        row.upper->setObjectName(QString::number(kFirstUpperId + 3 * i));
        row.upper->setGeometry(106, y, 56, height);
        auto* lowerLabel = new QLabel(CfgText(TextId::CfgLower), group);
        lowerLabel->setGeometry(166, y, 34, height);
        row.lower = new QLineEdit(QStringLiteral("0"), group);
        row.lower->setObjectName(QString::number(kFirstUpperId + 1 + 3 * i));
        row.lower->setGeometry(200, y, 56, height);
        row.enabled = new QCheckBox(CfgText(TextId::CfgAlarmOn), group);
        row.enabled->setObjectName(QString::number(kFirstUpperId + 2 + 3 * i));
        row.enabled->setGeometry(260, y, 40, height);
        for (QWidget* w : std::initializer_list<QWidget*>{row.upper, row.lower, row.enabled}) w->setEnabled(false);
        row.upper->setValidator(validator);
        row.lower->setValidator(validator);
        rows_.push_back(row);
    }
}

void CStep4Dlg::Load(const WizardPages& pages) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        // Rows beyond the end of pages.rows are loaded as a default AlarmRow.
        const AlarmRow value = i < pages.rows.size() ? pages.rows[i] : AlarmRow{};
        row.present = value.present;
        for (QWidget* w : std::initializer_list<QWidget*>{row.upper, row.lower, row.enabled})
            w->setEnabled(value.present);
        row.enabled->setChecked(value.present && value.enabled);
        // A row that is not present shows "0", so Store writes 0 limits for it.
        row.upper->setText(value.present ? LimitText(value.upper) : QStringLiteral("0"));
        row.lower->setText(value.present ? LimitText(value.lower) : QStringLiteral("0"));
    }
}

void CStep4Dlg::Store(WizardPages& pages) const {
    // Store overwrites every entry and also drops any entries beyond the rows this page built.
    pages.rows.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        AlarmRow& value = pages.rows[i];
        value.present = row.present;
        value.enabled = row.enabled->isChecked();
        // Text that does not parse as a number, such as a lone "-", is stored as 0.
        value.upper = row.upper->text().toDouble();
        value.lower = row.lower->text().toDouble();
    }
}
