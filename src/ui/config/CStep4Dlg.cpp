/*
 * Page 4 of the wizard is a grid of alarm rows, one per channel slot counted by the constructor.
 * The constructor builds every row disabled. Load enables only the rows whose AlarmRow is present
 * and fills in their limits. Store writes every row back and resizes pages.rows to the row count.
 */
#include "ui/config/CStep4Dlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "ui/config/LimitValidator.h"
#include "core/config/WizardPages.h"

namespace {
constexpr int kFirstUpperId = 1011;

// One decimal place, e.g. 25 shows as "25.0".
QString LimitText(double value) {
    return QString::asprintf("%.1f", value);
}
}  // namespace

CStep4Dlg::CStep4Dlg(int rows, QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(CfgText(TextId::CfgStep4Group), this);
    group->setGeometry(DluX(4), DluY(4), DluX(173), DluY(127));
    const int top = 22;
    // More than six rows get a tighter grid: 22 px steps and 20 px height instead of 28 and 22,
    // e.g. the eighth row of eight starts at 22 + 7 × 22 = 176.
    const int step = rows > 6 ? 22 : 28;
    const int height = rows > 6 ? 20 : 22;
    auto* validator = new LimitValidator(this);
    // Columns as wide as their texts need in this edition and font; the edits share what is left.
    const QFontMetrics metrics(font());
    // Measured with the highest channel number, taken as the widest name in the column.
    const int nameWidth =
        metrics.horizontalAdvance(QString::fromStdString(FormatText(Tx(TextId::CfgChannel), rows))) + 2;
    const int upperWidth = metrics.horizontalAdvance(CfgText(TextId::CfgUpper)) + 4;
    const int lowerWidth = metrics.horizontalAdvance(CfgText(TextId::CfgLower)) + 4;
    const int checkWidth = metrics.horizontalAdvance(CfgText(TextId::CfgAlarmOn)) + 22;
    const int inner = group->width() - 16;
    // Two 3 px gaps follow the edits, and what is left is split between the two edits, e.g. inner
    // 330 with columns 60, 30, 30 and 50 gives (330 − 170 − 6) / 2 = 77.
    const int editWidth = (inner - nameWidth - upperWidth - lowerWidth - checkWidth - 6) / 2;
    for (int i = 0; i < rows; ++i) {
        const int y = top + i * step;
        int x = 8;
        auto* name = new QLabel(QString::fromStdString(FormatText(Tx(TextId::CfgChannel), i + 1)), group);
        name->setGeometry(x, y, nameWidth, height);
        x += nameWidth;
        auto* upperLabel = new QLabel(CfgText(TextId::CfgUpper), group);
        upperLabel->setGeometry(x, y, upperWidth, height);
        x += upperWidth;
        Row row;
        row.upper = new QLineEdit(QStringLiteral("0"), group);
        // Three ids per row, so row 2 gets 1017, 1018 and 1019.
        row.upper->setObjectName(QString::number(kFirstUpperId + 3 * i));
        row.upper->setGeometry(x, y, editWidth, height);
        x += editWidth + 3;
        auto* lowerLabel = new QLabel(CfgText(TextId::CfgLower), group);
        lowerLabel->setGeometry(x, y, lowerWidth, height);
        x += lowerWidth;
        row.lower = new QLineEdit(QStringLiteral("0"), group);
        row.lower->setObjectName(QString::number(kFirstUpperId + 1 + 3 * i));
        row.lower->setGeometry(x, y, editWidth, height);
        x += editWidth + 3;
        row.enabled = new QCheckBox(CfgText(TextId::CfgAlarmOn), group);
        row.enabled->setObjectName(QString::number(kFirstUpperId + 2 + 3 * i));
        row.enabled->setGeometry(x, y, checkWidth, height);
        for (QWidget* w : std::initializer_list<QWidget*>{row.upper, row.lower, row.enabled})
            w->setEnabled(false);
        for (QLineEdit* edit : {row.upper, row.lower}) edit->setTextMargins(-2, 0, -2, 0);
        row.upper->setValidator(validator);
        row.lower->setValidator(validator);
        rows_.push_back(row);
    }
}

void CStep4Dlg::Load(const WizardPages& pages) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        // Slots past the end of pages.rows load as a default AlarmRow.
        const AlarmRow value = i < pages.rows.size() ? pages.rows[i] : AlarmRow{};
        // Kept so Store can write presence back, since no widget shows it.
        row.present = value.present;
        for (QWidget* w : std::initializer_list<QWidget*>{row.upper, row.lower, row.enabled})
            w->setEnabled(value.present);
        row.enabled->setChecked(value.present && value.enabled);
        row.upper->setText(value.present ? LimitText(value.upper) : QStringLiteral("0"));
        row.lower->setText(value.present ? LimitText(value.lower) : QStringLiteral("0"));
    }
}

void CStep4Dlg::Store(WizardPages& pages) const {
    // Extra entries in pages.rows are dropped and missing ones added, so it ends with exactly one
    // entry per row.
    pages.rows.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        AlarmRow& value = pages.rows[i];
        value.present = row.present;
        value.enabled = row.enabled->isChecked();
        // Text that does not parse stores 0, and so do rows that are not present, since they show
        // "0".
        value.upper = row.upper->text().toDouble();
        value.lower = row.lower->text().toDouble();
    }
}
