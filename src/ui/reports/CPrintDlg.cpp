/*
 * Builds the print options popup with fixed geometry. At the top are a label, the curve box with
 * its separate and combined radios, and the data box. Below them come two date-and-time rows, then
 * OK and Cancel centred underneath. Every control gets a numeric object name, so it can be found
 * with findChild. accept copies the pickers and boxes into options_, and it closes the dialog only
 * when the start is not after the end.
 */
#include "ui/reports/CPrintDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "ui/history/TimePickers.h"
#include "core/model/DateTimeField.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"
#include "ui/skin/ShowMessage.h"

namespace {

// Turns a text id into a QString, reading Tx's text as UTF-8.
QString T(TextId id) {
    return QString::fromUtf8(Tx(id));
}

}  // namespace

CPrintDlg::CPrintDlg(int64_t start, int64_t end, QWidget* parent)
    : CPopDlgFrame(T(TextId::PrintDlgTitle), parent) {
    // The size is fixed. y walks down the content rect: each control is placed at the running y,
    // and y then advances.
    resize(380, 284);
    const QRect area = ContentRect();
    const int left = area.left() + 16;
    int y = area.top() + 8;

    auto* what = new QLabel(T(TextId::PrintDlgWhat), this);
    what->setGeometry(left, y, area.width() - 32, 20);
    y += 26;
    curve_ = new QCheckBox(T(TextId::PrintDlgCurve), this);
    curve_->setObjectName("1061");
    curve_->setGeometry(left, y, 100, 22);
    separate_ = new QRadioButton(T(TextId::PrintDlgSeparate), this);
    separate_->setObjectName("1101");
    separate_->setGeometry(left + 110, y, 70, 22);
    combined_ = new QRadioButton(T(TextId::PrintDlgCombined), this);
    combined_->setObjectName("1102");
    combined_->setGeometry(left + 190, y, 70, 22);
    // The group makes the two radios exclusive. Separate starts checked, and both stay disabled
    // until the toggled connection below follows the curve box.
    auto* layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(separate_);
    layoutGroup->addButton(combined_);
    separate_->setChecked(true);
    separate_->setEnabled(false);
    combined_->setEnabled(false);
    connect(curve_, &QCheckBox::toggled, this, [this](bool on) {
        separate_->setEnabled(on);
        combined_->setEnabled(on);
    });
    y += 28;
    data_ = new QCheckBox(T(TextId::PrintDlgData), this);
    data_->setObjectName("1062");
    data_->setGeometry(left, y, 100, 22);
    y += 34;

    auto* when = new QLabel(T(TextId::PrintDlgWhen), this);
    when->setGeometry(left, y, area.width() - 32, 20);
    y += 26;
    // makeRow captures y by reference. Each call puts a label, a date picker and a time picker on
    // the current row, then moves y 34 px down for the next row.
    auto makeRow = [&](TextId label, QDateEdit** date, QTimeEdit** time, const char* dateId,
                       const char* timeId) {
        auto* text = new QLabel(T(label), this);
        text->setGeometry(left, y, 48, 24);
        *date = new QDateEdit(this);
        (*date)->setObjectName(dateId);
        (*date)->setDisplayFormat(IsChineseEdition() ? "yyyy'年'M'月'd'日'" : "dddd, MMMM d, yyyy");
        (*date)->setCalendarPopup(true);
        (*date)->setGeometry(left + 50, y, 170, 24);
        *time = new QTimeEdit(this);
        (*time)->setObjectName(timeId);
        (*time)->setDisplayFormat("HH:mm:ss");
        (*time)->setGeometry(left + 226, y, 100, 24);
        y += 34;
    };
    makeRow(TextId::PrintDlgStart, &startDate_, &startTime_, "1095", "1096");
    makeRow(TextId::PrintDlgEnd, &endDate_, &endTime_, "1097", "1098");
    // The pickers and options_ both start at the presets, so the range in options_ matches what
    // the dialog first shows.
    SetTimePickers(start, startDate_, startTime_);
    SetTimePickers(end, endDate_, endTime_);
    options_.printStartTime = start;
    options_.printEndTime = end;

    ok_ = new QPushButton(T(TextId::PrintDlgOk), this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    // OK and Cancel are both 80 px wide and sit 20 px either side of the content's centre, just
    // below the last row.
    ok_->setGeometry(area.left() + area.width() / 2 - 100, y + 4, 80, 28);
    auto* cancel = new QPushButton(T(TextId::PrintDlgCancel), this);
    cancel->setObjectName("2");
    cancel->setGeometry(area.left() + area.width() / 2 + 20, y + 4, 80, 28);
    connect(ok_, &QPushButton::clicked, this, &CPrintDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintDlg::reject);
}

// Reads both pickers as times; a start equal to the end is accepted. Each choice is stored as 1 or
// 0. separateCharts follows its radio even with the curve box off, so it stays 1 unless combined
// was picked.
void CPrintDlg::accept() {
    const int64_t start = ReadTimePickers(startDate_, startTime_);
    const int64_t end = ReadTimePickers(endDate_, endTime_);
    if (start > end) {
        // Returning without calling the base accept keeps the dialog open after the message.
        ShowMessage(this, TextId::PrintDlgStartAfterEnd);
        return;
    }
    options_.printStartTime = start;
    options_.printEndTime = end;
    options_.printCurve = curve_->isChecked() ? 1 : 0;
    options_.printData = data_->isChecked() ? 1 : 0;
    options_.separateCharts = separate_->isChecked() ? 1 : 0;
    CPopDlgFrame::accept();
}
