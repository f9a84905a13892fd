/*
 * Shows the logger's live readings in four parts: a chart area redrawn into an image, a channel
 * list with the latest or hovered values, twelve time labels under the chart and a status line on
 * the title strip. StartRealtime clears the session's RealtimeData, loads the channels from the
 * device parameters, lists them and starts the timer. Each tick only asks the session for a poll;
 * OnPollFinished stores the reading, updates cells and labels and redraws. Run counters drop
 * readings of polls started before the latest start, pollPending_ queues one poll behind a busy
 * poller, and idleCallbacks_ wait for a stop to find the poller idle.
 */
#include "ui/realtime/CRealdataDlg.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <ctime>
#include <limits>

#include "core/model/ChannelTypeTable.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/realtime/CRealtimeChartArea.h"
#include "ui/realtime/RealtimeChartRenderer.h"
#include "ui/skin/ColorRef.h"
#include "ui/skin/ListCtrlCl.h"

namespace {

constexpr int kListRowHeight = 20;
constexpr int kStripHeight = 30;
// This is the width of the strip's lighter centre piece, which is centred on the window.
constexpr int kStripMiddleWidth = 714;
// Longest online interval in seconds whose milliseconds still fit the timer's int.
constexpr int kLongestInterval = std::numeric_limits<int>::max() / 1000;
// The order of the shown labels in the data's label times: 1042, 1044, 1046, 1048, 1050, 1052.
constexpr int kShownLabels[6] = {1042, 1044, 1046, 1048, 1050, 1052};

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}
// Range cells show one decimal place, e.g. 12.345 as "12.3".
QString Number(double v) {
    return QString::asprintf("%.1f", v);
}

}  // namespace

CRealdataDlg::CRealdataDlg(LoggerSession& session, QWidget* parent)
    : QWidget(parent), session_(session), data_(session.Realtime()), poller_(session.Poller()) {
    // Every realtimePolled emission of the session lands in OnPollFinished, which decides by run
    // counter whether the reading still belongs to this window's data.
    connect(&session_, &LoggerSession::realtimePolled, this, &CRealdataDlg::OnPollFinished);
    setObjectName("139");
    setMouseTracking(true);
    CreateControls();
    timer_.setObjectName("timer0");
    // A tick only starts a poll: the chart changes when the reading comes in, and is drawn then.
    connect(&timer_, &QTimer::timeout, this, &CRealdataDlg::PollRealtime);
    pickColour = [this](QColor* colour) {
        const QColor chosen = QColorDialog::getColor(*colour, this);
        if (!chosen.isValid()) return false;
        *colour = chosen;
        return true;
    };
    // The options dialog works on a copy, so *options changes only when that dialog is accepted.
    runConfig = [this](RealtimeOptions* options) {
        CRealConfig dialog(*options, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        *options = dialog.Options();
        return true;
    };
}

CRealdataDlg::~CRealdataDlg() {
    // The session keeps the poller: a poll in flight still ends before the window goes, so the port
    // is free for whoever talks to the logger next.
    poller_.Wait();
}

void CRealdataDlg::CreateControls() {
    chart_ = new CRealtimeChartArea(this);
    chart_->setObjectName("1032");
    // The chart reports pointer positions in its own coordinates; adding its top-left gives the
    // window coordinates MoveCursor expects.
    connect(chart_, &CRealtimeChartArea::pointerMoved, this,
            [this](QPoint at) { MoveCursor(chart_->geometry().topLeft() + at); });
    connect(chart_, &CRealtimeChartArea::doubleClicked, this, &CRealdataDlg::ConfigureChart);

    list_ = new CListCtrlCl(this);
    list_->setObjectName("1034");
    model_ = new QStandardItemModel(this);
    model_->setColumnCount(kColumns);
    model_->setHorizontalHeaderLabels({Text(TextId::RealColChannel), Text(TextId::RealColType),
                                       Text(TextId::RealColValue), Text(TextId::RealColUnit),
                                       Text(TextId::RealColTime), Text(TextId::RealColRangeUp),
                                       Text(TextId::RealColRangeDown)});
    list_->setModel(model_);
    // The two editions differ only in the widths of the first two columns.
    const QList<int> widths = IsChineseEdition() ? QList<int>{80, 75, 70, 50, 190, 120, 120}
                                                 : QList<int>{100, 115, 70, 50, 190, 120, 120};
    for (int c = 0; c < kColumns; ++c) list_->setColumnWidth(c, widths[c]);
    list_->SetRowHeight(kListRowHeight);
    list_->horizontalHeader()->setFixedHeight(20);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // itemChanged fires for every text, colour or check change on an item, so OnItemChanged
    // filters on fillingRows_ and on the check state.
    connect(model_, &QStandardItemModel::itemChanged, this, &CRealdataDlg::OnItemChanged);
    connect(list_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnRowDoubleClicked(index.row()); });

    QFont font = this->font();
    font.setPixelSize(12);
    // labels_ is indexed by id - kFirstLabel: id 1046 goes to slot 4 and is shown because 4 is
    // even, while 1047 goes to slot 5 and stays hidden.
    for (int id = kFirstLabel; id <= kLastLabel; ++id) {
        QLabel* label = new QLabel(Text(TextId::RealTimeLabelInitial), this);
        label->setObjectName(QString::number(id));
        label->setFont(font);
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        label->setVisible((id - kFirstLabel) % 2 == 0);
        labels_[id - kFirstLabel] = label;
    }

    // White on the title strip, where it is seen without covering curves or values.
    status_ = new QLabel(this);
    status_->setObjectName("realtimeStatus");
    status_->setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = this->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    status_->setFont(bold);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    status_->setPalette(palette);
    // The line starts hidden; CountPollResult shows it only after repeated failures.
    status_->hide();

    // Keyboard focus given to the window lands on the channel list.
    setFocusProxy(list_);
}

// While the line is hidden this reads empty, so callers need not check visibility.
QString CRealdataDlg::StatusText() const {
    return status_->isHidden() ? QString() : status_->text();
}

// Counts consecutive failures, and any success resets the count to 0. With kSilentPollsShown at 3,
// the first and second failures keep the line hidden, and the third shows it with the count.
void CRealdataDlg::CountPollResult(bool ok) {
    failedPolls_ = ok ? 0 : failedPolls_ + 1;
    if (failedPolls_ < kSilentPollsShown) {
        status_->clear();
        status_->hide();
        return;
    }
    status_->setText(QString::fromStdString(FormatText(Tx(TextId::RealLoggerSilent), failedPolls_)));
    status_->show();
}

// Ids outside 1042..1053 give null, so TimeLabel returns an empty string for them.
QLabel* CRealdataDlg::Label(int id) const {
    return id >= kFirstLabel && id <= kLastLabel ? labels_[id - kFirstLabel] : nullptr;
}

QString CRealdataDlg::TimeLabel(int id) const {
    const QLabel* label = Label(id);
    return label ? label->text() : QString();
}

// Fixed margins: the chart runs from y 31 to 133 pixels above the bottom, the labels use the
// 15-pixel row at h - 131, and the list fills the 110 pixels from h - 113.
void CRealdataDlg::LayoutControls() {
    const int w = width(), h = height();
    // Label k of 1..4 (ids 1046..1052) is centred on x = 2k·w/10. For example, w 1000 puts 1046 at
    // 168..232 and 1052 at 768..832, while 1042 and 1044 sit at the two edges.
    const int e = w / 10;
    chart_->setGeometry(1, 31, w - 2, h - 164);
    Label(1042)->setGeometry(1, h - 131, 65, 15);
    Label(1044)->setGeometry(w - 65, h - 131, 65, 15);
    for (int k = 1; k <= 4; ++k) Label(1044 + 2 * k)->setGeometry(2 * k * e - 32, h - 131, 64, 15);
    list_->setGeometry(1, h - 113, w - 2, 110);
    status_->setGeometry(10, 0, qMax(0, w - 20), kStripHeight);
}

void CRealdataDlg::resizeEvent(QResizeEvent*) {
    // Layout comes first, so the chart image is rendered at the new size.
    LayoutControls();
    DrawRealtimeChart();
}

void CRealdataDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), Qt::white);
    // The title strip (images 1029, 1030, 1031): a lighter centre piece between two edge pieces.
    auto strip = [&p](const QRect& r, bool middle) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, middle ? QColor(92, 148, 214) : QColor(120, 168, 224));
        g.setColorAt(1, middle ? QColor(40, 96, 170) : QColor(64, 116, 186));
        p.fillRect(r, g);
    };
    // middle is the x of the centre piece. The right piece takes w - w/2 - 357 pixels so odd
    // widths still reach the border: w 1001 gives middle 143, and the right piece starts at 857
    // with width 144.
    const int middle = w / 2 - kStripMiddleWidth / 2;
    strip(QRect(0, 0, middle, kStripHeight), false);
    strip(QRect(middle, 0, kStripMiddleWidth, kStripHeight), true);
    strip(QRect(w / 2 + kStripMiddleWidth / 2, 0, w - w / 2 - kStripMiddleWidth / 2, kStripHeight), false);
}

// ---- polling -----------------------------------------------------------------------------------

void CRealdataDlg::ClearRealtime() {
    data_.Clear();
}

void CRealdataDlg::StartRealtime() {
    timer_.stop();
    // Bumping run_ makes any poll still in flight stale: its reading fails pollRun_ == run_ in
    // OnPollFinished and is dropped.
    ++run_;
    // A poll deferred for the previous session must not start for this one; StartPolling sets the
    // flag again if the poller is still busy.
    pollPending_ = false;
    idleCallbacks_.clear();  // restarted: a stop's hand-over no longer applies
    ClearRealtime();
    // fillingRows_ keeps any itemChanged raised by the row reset out of OnItemChanged.
    fillingRows_ = true;
    model_->setRowCount(0);
    list_->ClearCellColors();
    fillingRows_ = false;
    CountPollResult(true);  // a new session starts without a complaint
    data_.LoadChannels(session_.Context().deviceParameters);
    // The poller's layout comes from the channel mask and the channel numbers just loaded, so it
    // must follow LoadChannels.
    poller_.SetLayout(
        MakeRealtimeLayout(session_.Context().deviceParameters.ChannelMask(), data_.ChannelNumbers()));
    FillChannelRows();
    // Without a channel nothing polls, but the chart is still drawn so it shows the cleared data.
    if (data_.ChannelCount() >= 1)
        StartPolling();
    else
        DrawRealtimeChart();
}

void CRealdataDlg::FillChannelRows() {
    fillingRows_ = true;
    UnitTable& units = session_.Context().units;
    for (int r = 0; r < data_.ChannelCount(); ++r) {
        const RealtimeChannel& c = data_.channels[static_cast<size_t>(r)];
        const QStringList cells = {
            QString::fromStdString(FormatText(Tx(TextId::RealChannelName), c.channelNumber + 1)),
            QString::fromStdString(ChannelTypeName(c.typeCode)),
            QString(),
            QString::fromStdString(units.Lookup(c.unitCode)),
            QString(),
            Number(c.rangeUpper),
            Number(c.rangeLower)};
        QList<QStandardItem*> items;
        for (const QString& cell : cells) {
            auto* item = new QStandardItem(cell);
            item->setTextAlignment(Qt::AlignCenter);
            item->setEditable(false);
            // The text colour is set both on the item and through the list control's own cell
            // colours.
            item->setForeground(ColorFromRef(c.colour));
            items << item;
        }
        // Only the channel cell carries the check box that toggles the curve's visibility in
        // OnItemChanged.
        items[0]->setCheckable(true);
        items[0]->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
        model_->appendRow(items);
        for (int col = 0; col < kColumns; ++col) list_->SetItemTextColor(col, r, ColorFromRef(c.colour));
    }
    fillingRows_ = false;
}

void CRealdataDlg::StartPolling() {
    for (int id : kShownLabels) Label(id)->clear();
    data_.oldestIndex = 0;
    // The settings file may hold any number: a zero or negative interval would poll without pause,
    // and one longer than the timer can count in milliseconds would overflow and start no timer.
    const int interval = std::clamp(session_.Context().onlineInterval, 1, kLongestInterval);
    // The clamp keeps the product in range: at most 2147483 seconds, times 1000 is 2147483000 ms,
    // under the int limit of 2147483647.
    timer_.start(interval * 1000);
    data_.pollInterval = interval;
    // Passing true means that if the previous session's poll is still in flight, this first poll
    // is queued in pollPending_ rather than lost.
    StartPoll(true);
    DrawRealtimeChart();
    // -1 is the same value MoveCursor sets for a pointer outside the chart.
    data_.cursorX = -1;
}

void CRealdataDlg::PollRealtime() {
    StartPoll(false);
}

void CRealdataDlg::StartPoll(bool deferWhileBusy) {
    if (data_.ChannelCount() < 1) return;
    if (poller_.Busy()) {
        // A tick (false) that finds the poller busy is skipped. A start's first poll (true) sets
        // pollPending_ so OnPollFinished starts it, and the OR keeps that flag when a later tick
        // arrives.
        pollPending_ = pollPending_ || deferWhileBusy;
        return;
    }
    // This records which start the poll belongs to; it is compared with run_ when the reading
    // arrives.
    pollRun_ = run_;
    // The request carries the current wall-clock time in seconds.
    session_.StartPoll(data_.ChannelCount(), static_cast<int64_t>(std::time(nullptr)));
}

void CRealdataDlg::StopRealtime(std::function<void()> whenIdle) {
    timer_.stop();
    // Dropping pollPending_ keeps OnPollFinished from starting another poll, so it runs the idle
    // callbacks instead.
    pollPending_ = false;
    if (!poller_.Busy()) {
        if (whenIdle) whenIdle();
        return;
    }
    // Queued callbacks run after the in-flight poll's reading is handled; StartRealtime discards
    // them.
    if (whenIdle) idleCallbacks_.push_back(std::move(whenIdle));
}

void CRealdataDlg::OnPollFinished(const RealtimeReading& reading) {
    // A reading of a poll started before the last start belongs to samples that are gone.
    if (pollRun_ == run_ && data_.ChannelCount() >= 1) {
        data_.TakeReading(reading);
        CountPollResult(reading.ok);
        if (reading.ok) {
            StoreRecordCount(session_.Context().deviceParameters, reading);
            if (onPolled) onPolled();
        }
        // A sample is stored and drawn whatever reading.ok is; only the record count and onPolled
        // need a successful reading.
        StoreSample();
        DrawRealtimeChart();
    }
    // A queued poll comes first and the idle callbacks keep waiting, since the poller is busy
    // again at once.
    if (pollPending_) {
        pollPending_ = false;
        StartPoll(false);
        return;
    }
    // The list is swapped out first, so each callback runs once and one that stops again queues
    // into a fresh list.
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(idleCallbacks_);
    for (auto& callback : callbacks) callback();
}

void CRealdataDlg::StoreSample() {
    data_.StoreSample();
    // The value and time cells follow the newest sample only while values are shown.
    if (data_.showValues) {
        const QString time = QString::fromStdString(FormatLocalDateTime(data_.pollTime));
        // The loop is bounded by both counts, because model rows and data channels are filled
        // separately.
        for (int r = 0; r < data_.ChannelCount() && r < model_->rowCount(); ++r) {
            model_->item(r, kColValue)
                ->setText(
                    QString::fromStdString(RealtimeValueText(data_.currentValues[static_cast<size_t>(r)])));
            model_->item(r, kColTime)->setText(time);
        }
    }
    const auto times = data_.AxisLabelTimes();
    // k indexes kShownLabels, so the k-th axis time goes to 1042, then 1044, then 1046..1052.
    for (size_t k = 0; k < times.size(); ++k)
        Label(kShownLabels[k])->setText(QString::fromStdString(AxisLabelText(times[k])));
}

// ---- chart, cursor, list ----------------------------------------------------------------------

void CRealdataDlg::DrawRealtimeChart() {
    const QSize size = chart_->size();
    // A chart with no area, as before the first layout, draws nothing.
    if (size.width() <= 0 || size.height() <= 0) return;
    // A full frame is rendered into a new image on each call and handed to the chart area to show.
    QImage image(size, QImage::Format_RGB32);
    RealtimeChartRenderer::Draw(data_, session_.Context().units, image);
    chart_->SetImage(std::move(image));
}

void CRealdataDlg::mouseMoveEvent(QMouseEvent* event) {
    MoveCursor(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CRealdataDlg::MoveCursor(QPoint pos) {
    // Before the first sample there is nothing under the pointer to show.
    if (data_.sampleCount == 0) return;
    // With values hidden, the cells are blanked on every move instead of following the pointer.
    if (!data_.showValues) {
        ClearCursorCells();
        return;
    }
    const QRect area = chart_->geometry();
    // Outside the chart, cursorX becomes -1, while the cells keep the last hovered values and the
    // chart is not redrawn here.
    if (!area.contains(pos)) {
        data_.cursorX = -1;
        return;
    }
    const QPoint at = pos - area.topLeft();
    data_.cursorY = at.y();
    // CursorSlot maps x within the chart width to a sample slot; a negative slot leaves the cells
    // as they were.
    data_.cursorIndex = data_.CursorSlot(at.x(), area.width());
    SetCursorCells(data_.cursorIndex);
    data_.cursorX = at.x();
    DrawRealtimeChart();
}

void CRealdataDlg::SetCursorCells(int slot) {
    if (slot < 0) return;
    const QString time =
        QString::fromStdString(FormatLocalDateTime(data_.sampleTimes[static_cast<size_t>(slot)]));
    for (int r = 0; r < data_.ChannelCount() && r < model_->rowCount(); ++r) {
        const double value = data_.channels[static_cast<size_t>(r)].samples[static_cast<size_t>(slot)];
        model_->item(r, kColValue)->setText(QString::fromStdString(RealtimeValueText(value)));
        model_->item(r, kColTime)->setText(time);
    }
}

void CRealdataDlg::ClearCursorCells() {
    for (int r = 0; r < model_->rowCount(); ++r) {
        model_->item(r, kColValue)->setText(QString());
        model_->item(r, kColTime)->setText(QString());
    }
}

void CRealdataDlg::OnItemChanged(QStandardItem* item) {
    // Only check changes in the channel column matter, and nothing counts while rows are being
    // filled or recoloured.
    if (fillingRows_ || item->column() != kColChannel) return;
    const int row = item->row();
    // Rows beyond the loaded channels are ignored.
    if (row < 0 || row >= data_.ChannelCount()) return;
    const int visible = item->checkState() == Qt::Checked ? 1 : 0;
    int& current = data_.channels[static_cast<size_t>(row)].visible;
    if (current == visible) return;  // a change of text or colour, not of the check box
    current = visible;
    DrawRealtimeChart();
}

void CRealdataDlg::OnRowDoubleClicked(int row) {
    if (row < 0 || row >= data_.ChannelCount()) return;
    QColor colour = ColorFromRef(data_.channels[static_cast<size_t>(row)].colour);
    if (!pickColour || !pickColour(&colour)) return;
    if (row >= data_.ChannelCount()) return;  // restarted while the dialog was open
    data_.channels[static_cast<size_t>(row)].colour = RefFromColor(colour);
    // fillingRows_ keeps the setForeground calls below from reaching OnItemChanged.
    fillingRows_ = true;
    for (int c = 0; c < kColumns; ++c) {
        if (QStandardItem* item = model_->item(row, c)) item->setForeground(colour);
        list_->SetItemTextColor(c, row, colour);
    }
    fillingRows_ = false;
    // The list control keeps its own text colours, so its viewport is repainted explicitly.
    list_->viewport()->update();
    DrawRealtimeChart();
}

void CRealdataDlg::ConfigureChart() {
    // The dialog starts from the current chart options, and only an accepted dialog writes them
    // back.
    RealtimeOptions options{data_.showAxes, data_.showValues, data_.backgroundColour};
    if (!runConfig || !runConfig(&options)) return;
    data_.showAxes = options.showAxes;
    data_.showValues = options.showValues;
    data_.backgroundColour = options.backgroundColour;
    DrawRealtimeChart();
}
