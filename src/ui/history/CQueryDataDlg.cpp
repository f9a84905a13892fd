/*
 * Builds the time-range query popup: a caption, a start row and an end row of date and time
 * editors, and OK and Cancel buttons, all placed by fixed pixel offsets inside the frame's content
 * rectangle. The constructor loads the editors from the given start and end through
 * SetTimePickers. accept reads them back through ReadTimePickers, and only when the start is not
 * after the end does it store both times and close. Until an OK passes that check, Start() and
 * End() return the values given to the constructor.
 */
#include "ui/history/CQueryDataDlg.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <algorithm>

#include "ui/history/HistoryTexts.h"
#include "ui/history/TimePickers.h"
#include "ui/skin/ShowMessage.h"

CQueryDataDlg::CQueryDataDlg(int64_t start, int64_t end, QWidget* parent)
    : CPopDlgFrame(HistoryTexts::Text(TextId::HistQueryTitle), parent), start_(start), end_(end) {
    // The English date reads "Wednesday, September 30, 2026": its field, and the dialog with it, are
    // widened to the longest such text so the year is never cut.
    int dateWidth = 160;
    // Only the non-Chinese edition measures the text; the Chinese date field stays 160 pixels
    // wide. The measured width gets 44 pixels added and is never below 160.
    if (!IsChineseEdition())
        dateWidth = std::max(
            dateWidth,
            QFontMetrics(font()).horizontalAdvance(QStringLiteral("Wednesday, September 30, 2026")) + 44);
    // The dialog grows by exactly what the date field gains over 160. For example, a dateWidth of
    // 220 gives a width of 420.
    resize(360 + dateWidth - 160, 230);
    const QRect area = ContentRect();
    const int left = area.left() + 16, top = area.top() + 8;

    auto* icon = new QLabel(this);
    icon->setObjectName("1094");
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    icon->setGeometry(left, top, 32, 32);
    auto* caption = new QLabel(HistoryTexts::Text(TextId::HistQueryCaption), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(left + 36, top + 6, area.width() - 2 * 16 - 72, 20);

    // The lambda captures left and dateWidth by reference and returns the new editors through the
    // pointer-to-pointer arguments, so each call sets two of the members.
    auto makeRow = [&](int y, TextId label, QDateEdit** date, QTimeEdit** time, const char* dateId,
                       const char* timeId) {
        auto* text = new QLabel(HistoryTexts::Text(label), this);
        text->setGeometry(left, y, 48, 24);
        *date = new QDateEdit(this);
        (*date)->setObjectName(dateId);
        (*date)->setDisplayFormat("yyyy'年'M'月'd'日'");
        // This second call replaces the Chinese format set just above, so only one format is ever
        // in effect.
        if (!IsChineseEdition()) (*date)->setDisplayFormat("dddd, MMMM d, yyyy");
        (*date)->setCalendarPopup(true);
        (*date)->setGeometry(left + 50, y, dateWidth, 24);
        *time = new QTimeEdit(this);
        (*time)->setObjectName(timeId);
        (*time)->setDisplayFormat("HH:mm:ss");
        (*time)->setGeometry(left + 56 + dateWidth, y, 100, 24);
    };
    makeRow(top + 46, TextId::HistQueryStart, &startDate_, &startTime_, "1095", "1096");
    makeRow(top + 82, TextId::HistQueryEnd, &endDate_, &endTime_, "1097", "1098");
    // This must follow makeRow, because the four editor members are null until makeRow creates
    // them.
    SetTimePickers(start, startDate_, startTime_);
    SetTimePickers(end, endDate_, endTime_);

    ok_ = new QPushButton(HistoryTexts::Text(TextId::HistQueryOk), this);
    ok_->setObjectName("1007");
    // As the default button, OK is also triggered by Enter, which still goes through the start/end
    // check in accept.
    ok_->setDefault(true);
    // The buttons sit symmetric about the centre: OK ends 20 pixels left of it and Cancel starts
    // 20 pixels right of it.
    ok_->setGeometry(area.left() + area.width() / 2 - 100, top + 126, 80, 28);
    auto* cancel = new QPushButton(HistoryTexts::Text(TextId::HistQueryCancel), this);
    cancel->setObjectName("1008");
    cancel->setGeometry(area.left() + area.width() / 2 + 20, top + 126, 80, 28);
    // This connects to the overriding accept below, not directly to the base class.
    connect(ok_, &QPushButton::clicked, this, &CQueryDataDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CQueryDataDlg::reject);
}

void CQueryDataDlg::accept() {
    const int64_t start = ReadTimePickers(startDate_, startTime_);
    const int64_t end = ReadTimePickers(endDate_, endTime_);
    // Equal start and end are accepted; only a start later than the end is refused.
    if (start > end) {
        ShowMessage(this, TextId::HistQueryStartAfterEnd);
        // Returning here keeps the dialog open and leaves start_ and end_ at their previous
        // values.
        return;
    }
    start_ = start;
    end_ = end;
    CPopDlgFrame::accept();
}
