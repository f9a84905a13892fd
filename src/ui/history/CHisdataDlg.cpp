/*
 * The logger history window: a row of download facts, a chart or a record list behind two tabs, a
 * per-channel table, four chart options, six command buttons and three time labels. All of them
 * read the same record set, shared with the download worker and always read or written here under
 * the set's own mutex. A download runs through the session: its signals drive the progress popup,
 * and when it ends the lists are refilled from the set. A record file replaces the set through
 * LoadRecordFile, and the file's SHA-256 digest is computed later on a background thread. An
 * analysis dialog, made on first use, is told of every range or channel change.
 */
#include "ui/history/CHisdataDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <mutex>

#include "core/device/Transaction.h"
#include "core/history/ChannelListRows.h"
#include "core/history/HistoryChartGeometry.h"
#include "core/history/HistoryChartView.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "session/DownloadMessage.h"
#include "session/LoggerSession.h"
#include "store/AuditChain.h"
#include "ui/analysis/CAnalysisDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/CHistoryCommandButton.h"
#include "ui/history/CProcessDlg.h"
#include "ui/history/CQueryDataDlg.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/history/HistoryTexts.h"
#include "ui/history/RecordListView.h"
#include "ui/skin/ButtonST.h"
#include "ui/skin/ColorRef.h"
#include "ui/skin/FileDialogFolder.h"
#include "ui/skin/ListCtrlCl.h"
#include "ui/skin/ShowMessage.h"

namespace {

// Row height in pixels, shared by the info, data and channel lists.
constexpr int kListRowHeight = 20;
// The command buttons' height, and in a low window their least gap and their columns' pitch.
constexpr int kButtonHeight = 43;
constexpr int kButtonGap = 2;
// 54 is a 50-pixel button plus a 4-pixel space to the next column.
constexpr int kButtonPitchX = 54;

// The column count comes from the titles and the widths are applied by position, so each caller
// passes lists of the same length: seven for the info list, twelve for the channel list.
void SetupList(CListCtrlCl* list, QStandardItemModel* model, const QList<int>& widths,
               const QStringList& titles) {
    model->setColumnCount(static_cast<int>(titles.size()));
    model->setHorizontalHeaderLabels(titles);
    list->setModel(model);
    for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
}

// Only the channel-count, interval and count columns change by edition: 65, 80 and 80 pixels in
// the Chinese edition, 120, 120 and 100 otherwise.
QList<int> InfoWidths() {
    return IsChineseEdition() ? QList<int>{72, 80, 65, 80, 80, 164, 164}
                              : QList<int>{72, 80, 120, 120, 100, 164, 164};
}

// A curve rising over a dashed limit, its peak marked: the analysis button's icon on the title strip.
QIcon AnalysisIcon() {
    // Drawn at 32 x 32 on a transparent ground and shown at 18 x 18 on the button.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen limit(QColor(255, 255, 255, 200), 2, Qt::DashLine);
    p.setPen(limit);
    p.drawLine(2, 12, 30, 12);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The curve's peak at (19, 6) lies above the dashed limit at y = 12; the orange dot sits on
    // that peak.
    const QPoint curve[] = {{3, 27}, {9, 21}, {14, 8}, {19, 6}, {24, 19}, {29, 23}};
    p.drawPolyline(curve, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 170, 40));
    p.drawEllipse(QPointF(17, 6.5), 4, 4);
    return QIcon(pixmap);
}

// One width per channel column; only the type column changes by edition, 75 pixels against 105.
QList<int> ChannelWidths() {
    return {100, IsChineseEdition() ? 75 : 105, 80, 60, 170, 80, 80, 80, 100, 100, 100, 100};
}

}  // namespace

CHisdataDlg::CHisdataDlg(LoggerSession& session, QWidget* parent)
    : QWidget(parent), session_(session), set_(session.History()), worker_(session.Download()) {
    setObjectName("143");
    // Made before the connections below, whose handlers send it events. The handlers read
    // progress_ when they run, so a popup swapped in by SetProgressDialog gets them too.
    progress_ = new CProcessDlg(this);
    CreateControls();
    // Waits for any digest still being computed and drops it, so a late result cannot later
    // overwrite the digest that came with the archive.
    connect(&session_, &LoggerSession::downloadArchived, this, [this](qint64, const QString& sha256) {
        DropSourceSha256();
        sourceSha256_ = sha256;
    });
    // The download worker's steps, each on the window thread in the order the worker issued them.
    connect(&session_, &LoggerSession::downloadBegun, this, [this] {
        progress_->StopHideTimer();
        progress_->SetCancelReceiver(this);
        // Begun under a modal dialog (a command that has the records archived before it erases
        // them): the popup goes above it, or its cancel could not be pressed.
        if (progress_->isHidden())
            progress_->setWindowModality(QApplication::activeModalWidget() != nullptr ? Qt::ApplicationModal
                                                                                      : Qt::NonModal);
        // Shown first, then sent synchronously the same progress message with both parameters zero
        // that a download's first page carries, so it starts from that state.
        progress_->ShowCentred();
        CDownloadMessage start(WM_DOWNLOAD_PROGRESS, 0, 0);
        QCoreApplication::sendEvent(progress_, &start);
    });
    // Progress messages go to the popup; every other message goes to this window's event(), where
    // only WM_DOWNLOAD_RESULT is handled. sendEvent delivers them at once, in order.
    connect(&session_, &LoggerSession::downloadMessage, this, [this](int message, int wParam, int lParam) {
        // The logger has pages: their records replace the chart's, which starts over in normal mode.
        if (message == WM_DOWNLOAD_PROGRESS && wParam == 0) chart_->View().mouseMode = kMouseNormal;
        CDownloadMessage m(message, wParam, lParam);
        QCoreApplication::sendEvent(message == WM_DOWNLOAD_PROGRESS ? static_cast<QObject*>(progress_) : this,
                                    &m);
    });
    connect(&session_, &LoggerSession::downloadEnded, this, &CHisdataDlg::OnDownloaded);
    connect(&session_, &LoggerSession::downloadIdle, this, &CHisdataDlg::downloadIdle);
    connect(&session_, &LoggerSession::historyComplete, this, [this] {
        progress_->hide();
        FillDataList();
        // An opened file's bytes are read again for their digest once the window has shown them: read
        // during the open, they would take the processor and the disk from it.
        QTimer::singleShot(0, this, &CHisdataDlg::StartSourceSha256);
    });
    // Returns false on cancel and leaves start and end as they were; they are written only when
    // the dialog is accepted.
    askQueryRange = [this](int64_t* start, int64_t* end) {
        CQueryDataDlg dialog(*start, *end, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        *start = dialog.Start();
        *end = dialog.End();
        return true;
    };
    // QColorDialog returns an invalid colour when cancelled; the caller's colour is then left
    // untouched.
    pickColour = [this](QColor* colour) {
        const QColor chosen = QColorDialog::getColor(*colour, this);
        if (!chosen.isValid()) return false;
        *colour = chosen;
        return true;
    };
}

// The analysis dialog is settled before the download stops, and a digest thread still running is
// waited for, so that nothing works on this window's members after it is gone.
CHisdataDlg::~CHisdataDlg() {
    SettleAnalysis();
    StopWorker();
    DropSourceSha256();
}

// Can block: it waits for a digest in progress, or computes one on this thread if it was never
// started.
QString CHisdataDlg::SourceSha256() const {
    SettleSourceSha256();
    return sourceSha256_;
}

// The finished background result is taken first; a path still set means no thread was started, so
// the file is hashed here. Clearing the path makes any later call return the stored digest at
// once.
void CHisdataDlg::SettleSourceSha256() const {
    if (pendingSha256_.valid()) sourceSha256_ = pendingSha256_.get();
    if (!sha256Path_.isEmpty()) sourceSha256_ = AuditChain::FileSha256Hex(sha256Path_);
    sha256Path_.clear();
}

// Waits for a running hash instead of abandoning it; afterwards no digest, pending or stored, is
// left.
void CHisdataDlg::DropSourceSha256() {
    if (pendingSha256_.valid()) pendingSha256_.wait();
    pendingSha256_ = {};
    sha256Path_.clear();
    sourceSha256_.clear();
}

// Does nothing without a path or while a hash is already running. The thread gets its own copy of
// the path, and clearing the member makes SettleSourceSha256 wait on the future instead of hashing
// the file a second time.
void CHisdataDlg::StartSourceSha256() {
    if (sha256Path_.isEmpty() || pendingSha256_.valid()) return;
    pendingSha256_ =
        std::async(std::launch::async, [path = sha256Path_] { return AuditChain::FileSha256Hex(path); });
    sha256Path_.clear();
}

// A null dialog or the current one changes nothing. The old popup is deleted only when this window
// owns it; the dialog passed in is never deleted here.
void CHisdataDlg::SetProgressDialog(CProcessDlg* dialog) {
    if (!dialog || dialog == progress_) return;
    if (ownProgress_) delete progress_;
    progress_ = dialog;
    ownProgress_ = false;
}

void CHisdataDlg::CreateControls() {
    using HistoryTexts::Text;
    infoList_ = new CListCtrlCl(this);
    infoList_->setObjectName("1042");
    infoModel_ = new QStandardItemModel(this);
    SetupList(infoList_, infoModel_, InfoWidths(),
              {Text(TextId::HistInfoDevice), Text(TextId::HistInfoSource), Text(TextId::HistInfoChannels),
               Text(TextId::HistInfoInterval), Text(TextId::HistInfoCount), Text(TextId::HistInfoStart),
               Text(TextId::HistInfoEnd)});
    infoList_->SetRowHeight(kListRowHeight);
    infoList_->setSelectionBehavior(QAbstractItemView::SelectRows);

    tab_ = new QTabBar(this);
    tab_->setObjectName("1043");
    tab_->setIconSize(QSize(16, 16));
    // Tab 0 is the chart and tab 1 the record list; ShowTab treats index 0 as the chart page.
    tab_->addTab(style()->standardIcon(QStyle::SP_FileDialogContentsView), Text(TextId::HistTabGraph));
    tab_->addTab(style()->standardIcon(QStyle::SP_FileDialogDetailedView), Text(TextId::HistTabList));
    connect(tab_, &QTabBar::currentChanged, this, &CHisdataDlg::ShowTab);

    // The chart and the data model below are built over the same record set and the same units.
    chart_ = new CHistoryChart(set_, session_.Context().units, this);
    chart_->setObjectName("1032");
    connect(chart_, &CHistoryChart::cursorRecord, this, &CHisdataDlg::OnCursorRecord);
    connect(chart_, &CHistoryChart::cursorCleared, this, &CHisdataDlg::OnCursorCleared);
    connect(chart_, &CHistoryChart::rangeChanged, this, &CHisdataDlg::OnRangeChanged);

    // The list shows a screenful of the model's rows at a time: a table over every record would keep
    // a header section per record.
    dataModel_ = new HistoryDataModel(set_, session_.Context().units, this);
    dataList_ = new RecordListView(*dataModel_, this);
    dataList_->setObjectName("1045");
    dataList_->setShowGrid(true);
    dataList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataList_->SetRowHeight(kListRowHeight);
    // Hidden because the chart tab is the one shown first.
    dataList_->hide();
    InitDataListColumns();

    channelList_ = new CListCtrlCl(this);
    channelList_->setObjectName("1046");
    channelModel_ = new QStandardItemModel(this);
    SetupList(channelList_, channelModel_, ChannelWidths(),
              {Text(TextId::HistColChannel), Text(TextId::HistColType), Text(TextId::HistColValue),
               Text(TextId::HistColUnit), Text(TextId::HistColTime), Text(TextId::HistColMaximum),
               Text(TextId::HistColMinimum), Text(TextId::HistColAverage), Text(TextId::HistColAlarmUp),
               Text(TextId::HistColAlarmDown), Text(TextId::HistColRangeUp), Text(TextId::HistColRangeDown)});
    channelList_->SetRowHeight(kListRowHeight);
    // A slim header leaves the 80-pixel list room for three channel rows.
    channelList_->horizontalHeader()->setFixedHeight(18);
    channelList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // itemChanged also fires for text and colour changes; OnChannelItemChanged keeps only
    // check-box changes in column 0.
    connect(channelModel_, &QStandardItemModel::itemChanged, this, &CHisdataDlg::OnChannelItemChanged);
    connect(channelList_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnChannelDoubleClicked(index.row()); });

    // The k-th box reports id kOptionCursor + k to OnOption, and each starts checked.
    const TextId optionTexts[4] = {TextId::HistOptionCursor, TextId::HistOptionAlarm, TextId::HistOptionAxes,
                                   TextId::HistOptionBreak};
    for (int k = 0; k < 4; ++k) {
        options_[k] = new QCheckBox(Text(optionTexts[k]), this);
        options_[k]->setObjectName(QString::number(kOptionCursor + k));
        options_[k]->setChecked(true);
        connect(options_[k], &QCheckBox::toggled, this,
                [this, k](bool on) { OnOption(kOptionCursor + k, on); });
    }

    // The connections below go by position: 0 normal, 1 zoom, 2 drag, 3 query, 4 save, 5 print.
    const TextId buttonTexts[6] = {TextId::HistButtonNormal, TextId::HistButtonZoom, TextId::HistButtonDrag,
                                   TextId::HistButtonQuery,  TextId::HistButtonSave, TextId::HistButtonPrint};
    const QStyle::StandardPixmap icons[6] = {QStyle::SP_ArrowUp,          QStyle::SP_FileDialogContentsView,
                                             QStyle::SP_ArrowRight,       QStyle::SP_FileDialogInfoView,
                                             QStyle::SP_DialogSaveButton, QStyle::SP_FileIcon};
    for (int k = 0; k < 6; ++k) {
        buttons_[k] = new CHistoryCommandButton(this, kButtonNormal + k);
        buttons_[k]->setObjectName(QString::number(kButtonNormal + k));
        buttons_[k]->setText(Text(buttonTexts[k]));
        buttons_[k]->setIcon(style()->standardIcon(icons[k]));
        buttons_[k]->SetIcons(style()->standardIcon(icons[k]));
        buttons_[k]->SetTooltipText(Text(buttonTexts[k]));
    }
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] { SetMouseMode(kMouseNormal); });
    connect(buttons_[1], &QAbstractButton::clicked, this, [this] { SetMouseMode(kMouseZoom); });
    connect(buttons_[2], &QAbstractButton::clicked, this, [this] { SetMouseMode(kMouseDrag); });
    connect(buttons_[3], &QAbstractButton::clicked, this, &CHisdataDlg::QueryRange);
    connect(buttons_[4], &QAbstractButton::clicked, this, &CHisdataDlg::OnSave);
    // Printing is only signalled; this window does no printing itself.
    connect(buttons_[5], &QAbstractButton::clicked, this, &CHisdataDlg::printRequested);

    // The analysis button stands on the title strip, where no other control is: the command column
    // keeps its places and sizes.
    analysisButton_ = new QToolButton(this);
    analysisButton_->setObjectName(QString::number(kButtonAnalysis));
    analysisButton_->setText(Text(TextId::AnaTitle));
    analysisButton_->setIcon(AnalysisIcon());
    analysisButton_->setIconSize(QSize(18, 18));
    analysisButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    analysisButton_->setCursor(Qt::PointingHandCursor);
    analysisButton_->setFocusPolicy(Qt::NoFocus);
    analysisButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: transparent; border: 1px solid rgba(255, 255, 255, 90);"
        " border-radius: 4px; padding: 1px 8px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 45); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 40); }"));
    // The same key sequence feeds the tooltip, written in the platform's own form, and the
    // shortcut.
    const QKeySequence analysisKeys(kAnalysisKeys);
    analysisButton_->setToolTip(Text(TextId::AnaButtonTip) + QStringLiteral(" (") +
                                analysisKeys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    connect(analysisButton_, &QToolButton::clicked, this, &CHisdataDlg::OpenAnalysis);
    // A QShortcut has Qt's default window context, so it fires only while this widget's window is
    // active.
    auto* shortcut = new QShortcut(analysisKeys, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // A key stands for the button: nothing while the window or its button is hidden.
        if (isVisible() && analysisButton_->isVisible() && analysisButton_->isEnabled()) OpenAnalysis();
    });

    // The family is named as it stands; the sans-serif hint lets Qt choose a fallback when that
    // face is not installed.
    QFont labelFont(QStringLiteral("粗体"));
    labelFont.setPixelSize(18);
    labelFont.setWeight(QFont::Normal);
    labelFont.setStyleHint(QFont::SansSerif);
    // The labels' font is 8 pixels a character wide: narrow the installed face to that width, so a
    // time text fits its 165-pixel label.
    const int digit = QFontMetrics(labelFont).horizontalAdvance(QLatin1Char('0'));
    // A face 10 pixels a digit gets stretch 800 / 10 = 80, so about 8 pixels; at 20 pixels the 40
    // is raised to the floor of 50. Digits of 8 pixels or less are left as they are.
    if (digit > 8) labelFont.setStretch(std::max(50, 800 / digit));
    // The Chinese edition centres all three labels; otherwise the left label aligns left and the
    // right and middle labels align right.
    const Qt::Alignment align[3] = {IsChineseEdition() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter,
                                    IsChineseEdition() ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter,
                                    IsChineseEdition() ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter};
    for (int k = 0; k < 3; ++k) {
        // Index 0 is the left time, 1 the right and 2 the middle, as FillTimeLabels fills them.
        labels_[k] = new QLabel(Text(TextId::HistTimeLabelInitial), this);
        labels_[k]->setObjectName(QString::number(kLabelLeft + k));
        labels_[k]->setFont(labelFont);
        labels_[k]->setAlignment(align[k]);
    }
}

// A fixed pixel layout: title strip from 0 to 30, info list from 31 to 80, tabs from 82 to 106,
// content from 108, and the channel list in the last 83 pixels. The data list ends at h - 84, one
// pixel above the channel list.
void CHisdataDlg::LayoutControls() {
    const int w = width(), h = height();
    infoList_->setGeometry(2, 31, w - 4, 50);
    tab_->setGeometry(2, 82, w - 4, 25);
    dataList_->setGeometry(2, 108, w - 4, h - 192);
    channelList_->setGeometry(2, h - 83, w - 4, 80);
    // The four boxes stand in the right column at y 116, 141, 166 and 191, the last ending at 209.
    for (int k = 0; k < 4; ++k) options_[k]->setGeometry(w - 69, 116 + 25 * k, 65, 18);

    // The chart ends at h - 105, right above the time labels at h - 104; the 75 pixels it leaves
    // on the right hold the boxes and buttons.
    const int chartHeight = h - 213;
    int chartWidth = w - 75;
    QRect buttonRects[6];
    // From 216 to the chart's bottom at h - 105 there are h - 321 pixels. At h = 621 that is 300,
    // a pitch of 50, and 43-pixel buttons at 216, 266 and so on, the last ending at 509.
    if ((h - 321) / 6 >= kButtonHeight) {
        // Room for the column under the check boxes with its usual pitch.
        for (int k = 0; k < 6; ++k)
            buttonRects[k] = QRect(w - 62, 216 + k * ((h - 321) / 6), 50, kButtonHeight);
    } else {
        // A low window (a small screen, a large scale factor): the gaps go first, then the buttons
        // shrink to the height their caption needs; below that they stand in columns beside the
        // check boxes, taken from the chart's width.
        const int least = buttons_[0]->MinimumHeight();
        const int under = h - 321;  // from below the check boxes to the chart's bottom
        // For example, with under = 179 and a least height of 25: 6 × 25 + 10 = 160 fits, height =
        // min(43, 169 / 6) = 28, pitch = 28 + (179 − 168) / 5 = 30.
        if (6 * least + 5 * kButtonGap <= under) {
            const int height = std::min(kButtonHeight, (under - 5 * kButtonGap) / 6);
            const int pitch = height + (under - 6 * height) / 5;
            for (int k = 0; k < 6; ++k) buttonRects[k] = QRect(w - 62, 216 + k * pitch, 50, height);
        } else {
            // At h = 350 the chart is 137 high; with a least height of 30, fit = 139 / 32 = 4, so
            // 2 columns of 3 rows, height = min(43, 133 / 3) = 43, and the chart loses 108 pixels
            // of width.
            const int fit = std::clamp((chartHeight + kButtonGap) / (least + kButtonGap), 1, 6);
            const int columns = (6 + fit - 1) / fit;
            const int rows = (6 + columns - 1) / columns;
            const int height = std::min(kButtonHeight, (chartHeight - (rows - 1) * kButtonGap) / rows);
            chartWidth -= columns * kButtonPitchX;
            for (int k = 0; k < 6; ++k)
                buttonRects[k] = QRect(2 + chartWidth + 4 + (k / rows) * kButtonPitchX,
                                       108 + (k % rows) * (height + kButtonGap), 50, height);
        }
    }
    for (int k = 0; k < 6; ++k) buttons_[k]->setGeometry(buttonRects[k]);
    chart_->setGeometry(2, 108, chartWidth, chartHeight);
    labels_[0]->setGeometry(2, h - 104, 165, 20);
    labels_[1]->setGeometry(chartWidth - 163, h - 104, 165, 20);
    labels_[2]->setGeometry(chartWidth / 2 - 80, h - 104, 165, 20);
    // The hint plus 4, but never wider than the window less 12 (at least 40); right edge 6 pixels
    // in, top 4, 23 high inside the 30-pixel strip.
    const int analysisWidth = std::min(analysisButton_->sizeHint().width() + 4, std::max(w - 12, 40));
    analysisButton_->setGeometry(w - 6 - analysisWidth, 4, analysisWidth, 23);
}

void CHisdataDlg::resizeEvent(QResizeEvent*) {
    LayoutControls();
}

void CHisdataDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const QColor frame = ColorFromRef(session_.Context().dialogBkColor);
    // Frame colour, taken from the context's dialog background, on the left and right edges and 3
    // pixels at the bottom; white fills the client area from y = 31.
    p.fillRect(0, 0, 1, h, frame);
    p.fillRect(w - 1, 0, 1, h, frame);
    p.fillRect(0, h - 3, w, 3, frame);
    p.fillRect(1, 31, w - 2, h - 34, Qt::white);
    // The title strip (images 1029, 1030, 1031): a lighter centre piece between two edge pieces.
    auto strip = [&p](const QRect& r, bool middle) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, middle ? QColor(92, 148, 214) : QColor(120, 168, 224));
        g.setColorAt(1, middle ? QColor(40, 96, 170) : QColor(64, 116, 186));
        p.fillRect(r, g);
    };
    strip(QRect(0, 0, w / 2 - 357, 30), false);
    // The centre piece is 714 pixels wide around the middle; the two edge pieces fill what lies on
    // either side.
    strip(QRect(w / 2 - 357, 0, 714, 30), true);
    strip(QRect(w / 2 + 357, 0, w / 2 - 357, 30), false);
}

void CHisdataDlg::ShowTab(int index) {
    const bool chartPage = index == 0;
    // Called from the tab bar or directly. setCurrentIndex emits currentChanged and so calls this
    // again, but that inner call finds the index already current and does not recurse.
    if (tab_->currentIndex() != index) tab_->setCurrentIndex(index);
    dataList_->setVisible(!chartPage);
    chart_->setVisible(chartPage);
    for (QCheckBox* option : options_) option->setVisible(chartPage);
    for (CButtonST* button : buttons_) button->setVisible(chartPage);
    // The analysis button stays on both pages; only the chart's own controls follow the chart.
    for (QLabel* label : labels_) label->setVisible(chartPage);
}

QString CHisdataDlg::TimeLabel(int id) const {
    // id must be kLabelLeft, kLabelLeft + 1 or kLabelLeft + 2; any other id indexes past the three
    // labels.
    return labels_[id - kLabelLeft]->text();
}

// ---- download ---------------------------------------------------------------------------------

void CHisdataDlg::StartDownload() {
    // The set is cleared and its channels reloaded from the history parameters before the columns
    // and the channel list are rebuilt over them; the worker starts last, once the set is ready.
    SettleAnalysis();
    ResetDownloadState();
    StopWorker();
    ClearData();
    LoadChannels();
    InitDataListColumns();
    FillChannelList();
    StartWorker();
}

void CHisdataDlg::StopWorker() {
    session_.StopDownload();
}

void CHisdataDlg::ClearData() {
    SettleAnalysis();
    DropSourceSha256();
    set_.ClearData();
    chart_->DataChanged();
}

void CHisdataDlg::LoadChannels() {
    SettleAnalysis();
    set_.LoadChannels(session_.Context().historyParameters);
    chart_->DataChanged();
}

void CHisdataDlg::ResetDownloadState() {
    // With dataValid at 0, options, channel changes, save and query skip their redraws and work
    // until OnDownloaded or a file load sets it again.
    worker_.downloadComplete = 0;
    set_.dataValid = 0;
}

void CHisdataDlg::StartWorker() {
    // A worker still running is stopped before the chart is erased and a new download starts.
    if (worker_.Exists()) StopWorker();
    chart_->EraseChart();
    session_.StartDownload();
}

bool CHisdataDlg::event(QEvent* event) {
    if (CDownloadMessage::Is(event, WM_DOWNLOAD_RESULT)) {
        OnDownloadResult(static_cast<CDownloadMessage*>(event)->wParam);
        return true;
    }
    return QWidget::event(event);
}

void CHisdataDlg::OnDownloadResult(int wParam) {
    // Setting both flags before cancelling the transport means a failure reported after the cancel
    // finds cancelled set and shows nothing.
    if (wParam == 0) {  // the user cancelled: the page in flight ends at its next check, no message
        worker_.cancelled = 1;
        worker_.workerRunning = 0;
        CancelTransaction(session_.Link().Transport());
        return;
    }
    // Also silent while the application is shutting down; an unset appRunning counts as running.
    if (worker_.cancelled || (appRunning && !appRunning())) return;
    // The fixed text first; the cause the link reported on the line below.
    std::string message = Tx(TextId::HistDownloadFailed);
    const std::string cause = worker_.FailureCause();
    if (!cause.empty()) message += "\n" + cause;
    ShowMessage(this, QString::fromStdString(message));
}

void CHisdataDlg::OnDownloaded() {
    progress_->hide();
    chart_->DataChanged();
    // A failed or cancelled download emptied the set: its rows must go, not stay with 0.0 cells.
    bool emptied;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // The comparison is made under the lock; the list is refilled only after the lock is
        // released, since FillChannelList takes it itself.
        emptied = set_.channels.size() != static_cast<size_t>(channelModel_->rowCount());
    }
    if (emptied) FillChannelList();
    UpdateStatisticsColumns();
    FillInfoList(true);
    // Set only after the lists are filled, so the redraw just below and the later options draw
    // from the finished set.
    set_.dataValid = 1;
    emit downloadIdle();
    RedrawChart();
    if (analysis_) analysis_->RangeChanged();
    // Said once the lists are filled, so that the box does not stand over an empty window.
    if (!emptied && worker_.BeyondCapacity() > 0) {
        const std::string text = FormatText(
            Tx(TextId::HistDownloadBeyondCapacity), static_cast<long long>(worker_.BeyondCapacity()),
            static_cast<long long>(worker_.Capacity()), static_cast<long long>(worker_.Capacity()));
        // Queued, so the box opens after this handler has returned and the window has been
        // refreshed.
        QMetaObject::invokeMethod(
            this, [this, text] { ShowMessage(this, QString::fromStdString(text)); }, Qt::QueuedConnection);
    }
}

// ---- lists -----------------------------------------------------------------------------------

void CHisdataDlg::FillInfoList(bool fromDevice) {
    // Resets the range to every record, so the start and end cells describe the whole set.
    set_.SetRangeAll();
    DeviceParameters& history = session_.Context().historyParameters;
    QString serial;
    // Each byte becomes the character with that code (Latin-1).
    for (unsigned char byte : history.SerialNumber())
        serial += QChar(byte);  // each byte is one character code
    QStringList cells;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        cells << serial << HistoryTexts::Text(fromDevice ? TextId::HistSourceDevice : TextId::HistSourceFile)
              << QString::number(set_.channelCount)
              << QString::fromStdString(FormatText(Tx(TextId::HistInfoIntervalFormat), set_.recordInterval))
              << QString::number(set_.recordCount);
        // With no records the row has five cells and the start and end columns stay empty.
        if (set_.recordCount > 0)
            cells << HistoryTexts::PaddedTime(set_.timestamps.front())
                  << HistoryTexts::PaddedTime(set_.timestamps.back());
    }
    infoModel_->setRowCount(0);
    QList<QStandardItem*> row;
    for (const QString& cell : cells) {
        auto* item = new QStandardItem(cell);
        item->setTextAlignment(Qt::AlignCenter);
        item->setEditable(false);
        row << item;
    }
    infoModel_->appendRow(row);
}

void CHisdataDlg::FillChannelList() {
    // Set so that itemChanged raised while the rows are being rebuilt is ignored by
    // OnChannelItemChanged.
    fillingChannels_ = true;
    channelModel_->setRowCount(0);
    channelList_->ClearCellColors();
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // Statistics over all records, with zeros where a channel has no valid value.
        set_.rangeStatistics = false;
        const std::vector<ChannelListRow> rows =
            MakeChannelListRows(set_, session_.Context().units, NoValidStatistics::ShowZero);
        for (size_t r = 0; r < rows.size(); ++r) {
            QList<QStandardItem*> items;
            for (const std::string& cell : rows[r]) {
                auto* item = new QStandardItem(QString::fromStdString(cell));
                item->setTextAlignment(Qt::AlignCenter);
                item->setEditable(false);
                // The colour goes both to the model item and to the list's own cell colours; the
                // list paints from both.
                item->setForeground(ColorFromRef(set_.channels[r].colour));
                items << item;
            }
            items[0]->setCheckable(true);
            items[0]->setCheckState(set_.channels[r].visible ? Qt::Checked : Qt::Unchecked);
            channelModel_->appendRow(items);
            for (int c = 0; c < kChannelListColumnCount; ++c)
                channelList_->SetItemTextColor(c, static_cast<int>(r), ColorFromRef(set_.channels[r].colour));
        }
    }
    fillingChannels_ = false;
    // Called after the lock is released: FillTimeLabels locks the same non-recursive mutex.
    FillTimeLabels();
}

void CHisdataDlg::SetStatisticsCells(bool emptyWhenNoValid) {
    // true for a chosen range (a channel with no valid value shows an empty cell), false for all
    // records (it shows zero); the choice is also stored in the set.
    std::lock_guard<std::mutex> lock(set_.Mutex());
    set_.rangeStatistics = emptyWhenNoValid;
    const int rows = std::min(channelModel_->rowCount(), static_cast<int>(set_.channels.size()));
    for (int r = 0; r < rows; ++r) {
        ChannelListRow row;
        ::SetStatisticsCells(row, set_.channels[r],
                             emptyWhenNoValid ? NoValidStatistics::ShowEmpty : NoValidStatistics::ShowZero);
        for (int c : {kColumnMaximum, kColumnMinimum, kColumnAverage})
            if (QStandardItem* item = channelModel_->item(r, c))
                item->setText(QString::fromStdString(row[c]));
    }
}

void CHisdataDlg::UpdateStatisticsColumns() {
    SetStatisticsCells(false);
    FillTimeLabels();
}

void CHisdataDlg::FillTimeLabels() {
    QString left, right, middle;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        if (set_.recordCount > 0) {
            // The range is clamped into the records before indexing; an empty set leaves all three
            // labels blank.
            const int first = std::clamp(set_.rangeFirst, 0, set_.recordCount - 1);
            const int last = std::clamp(set_.rangeLast, 0, set_.recordCount - 1);
            const int64_t a = set_.timestamps[first], b = set_.timestamps[last];
            left = HistoryTexts::Time(a);
            right = HistoryTexts::Time(b);
            middle = HistoryTexts::Time(HistoryChartGeometry::MiddleTime(a, b));
        }
    }
    labels_[0]->setText(left);
    labels_[1]->setText(right);
    labels_[2]->setText(middle);
}

void CHisdataDlg::InitDataListColumns() {
    dataModel_->InitColumns();
    // Index column 50 pixels, time column 165, and 110 for each channel column after them.
    dataList_->setColumnWidth(0, 50);
    dataList_->setColumnWidth(1, 165);
    for (int c = 2; c < dataModel_->columnCount(); ++c) dataList_->setColumnWidth(c, 110);
}

void CHisdataDlg::FillDataList() {
    // An empty set gives first 0 and last -1, an empty range.
    int first = 0, last = -1;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        if (set_.recordCount > 0) {
            first = set_.rangeFirst;
            last = set_.rangeLast;
        }
    }
    dataModel_->Fill(first, last);
}

void CHisdataDlg::RedrawChart() {
    chart_->RedrawChart();
}

// ---- chart and list events -------------------------------------------------------------------

void CHisdataDlg::OnCursorRecord(int record) {
    std::lock_guard<std::mutex> lock(set_.Mutex());
    // A record outside the set is ignored; the time text is made once and written to every row.
    if (record < 0 || record >= set_.recordCount) return;
    const int rows = std::min(channelModel_->rowCount(), static_cast<int>(set_.channels.size()));
    const QString time = QString::fromStdString(RecordTimeText(set_.timestamps[record]));
    for (int r = 0; r < rows; ++r) {
        // These setText calls run under the set's lock; see SetStatisticsCells for why
        // OnChannelItemChanged does not lock again for them.
        channelModel_->item(r, kColumnSelectedValue)
            ->setText(QString::fromStdString(SampleText(set_.channels[r].values[record])));
        channelModel_->item(r, kColumnRecordTime)->setText(time);
    }
}

void CHisdataDlg::OnCursorCleared() {
    for (int r = 0; r < channelModel_->rowCount(); ++r) {
        channelModel_->item(r, kColumnSelectedValue)->setText(QString());
        channelModel_->item(r, kColumnRecordTime)->setText(QString());
    }
}

void CHisdataDlg::OnRangeChanged() {
    // Range statistics: a channel with no valid value in the range gets empty cells.
    SetStatisticsCells(true);
    FillTimeLabels();
    if (analysis_) analysis_->RangeChanged();
}

void CHisdataDlg::OnChannelItemChanged(QStandardItem* item) {
    if (fillingChannels_ || item->column() != 0) return;
    const int visible = item->checkState() == Qt::Checked ? 1 : 0;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // A row the set no longer has is ignored.
        if (item->row() >= static_cast<int>(set_.channels.size())) return;
        int& current = set_.channels[item->row()].visible;
        if (current == visible) return;  // a change of text or colour, not of the check box
        current = visible;
    }
    // The analysis dialog hears of the change even with no valid data; only the redraw waits for
    // data.
    if (set_.dataValid) RedrawChart();
    if (analysis_) analysis_->ChannelsChanged();
}

void CHisdataDlg::OnChannelDoubleClicked(int row) {
    QColor colour;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // The lock is released while the colour dialog runs its event loop, during which the set
        // can change; the row is therefore checked again afterwards.
        if (row < 0 || row >= static_cast<int>(set_.channels.size())) return;
        colour = ColorFromRef(set_.channels[row].colour);
    }
    if (!pickColour || !pickColour(&colour)) return;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        if (row >= static_cast<int>(set_.channels.size())) return;
        set_.channels[row].colour = RefFromColor(colour);
    }
    // setForeground raises itemChanged for each cell; the flag makes OnChannelItemChanged skip
    // them.
    fillingChannels_ = true;
    for (int c = 0; c < channelModel_->columnCount(); ++c) {
        if (QStandardItem* item = channelModel_->item(row, c)) item->setForeground(colour);
        channelList_->SetItemTextColor(c, row, colour);
    }
    fillingChannels_ = false;
    channelList_->viewport()->update();
    if (set_.dataValid) RedrawChart();
    if (analysis_) analysis_->ChannelsChanged();
}

void CHisdataDlg::OnOption(int id, bool checked) {
    HistoryChartView& view = chart_->View();
    const int value = checked ? 1 : 0;
    // An id outside the four changes no flag but still redraws.
    if (id == kOptionCursor) view.showCursorLine = value;
    if (id == kOptionAlarm) view.showAlarmLines = value;
    if (id == kOptionAxes) view.showAxes = value;
    if (id == kOptionBreak) view.showBreakLines = value;
    if (set_.dataValid) RedrawChart();
}

void CHisdataDlg::SetMouseMode(int mode) {
    chart_->View().mouseMode = mode;
}

// ---- query, save, record file ----------------------------------------------------------------

void CHisdataDlg::QueryRange() {
    int64_t start = 0, end = 0;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        // Needs valid data; the dialog opens on the times of the current range, clamped into the
        // records.
        if (set_.recordCount <= 0 || !set_.dataValid) return;
        start = set_.timestamps[std::clamp(set_.rangeFirst, 0, set_.recordCount - 1)];
        end = set_.timestamps[std::clamp(set_.rangeLast, 0, set_.recordCount - 1)];
    }
    if (!askQueryRange || !askQueryRange(&start, &end)) return;
    // A query that ApplyQuery refuses leaves the range, lists and chart as they were.
    if (!set_.ApplyQuery(start, end)) return;
    SetStatisticsCells(true);
    FillTimeLabels();
    // The worker stops before the chart is erased and the session refills it from the new range.
    StopWorker();
    chart_->EraseChart();
    session_.RefillHistory();
    RedrawChart();
    if (analysis_) analysis_->RangeChanged();
}

void CHisdataDlg::OpenAnalysis() {
    // Made once and reused; its digest callback may block in SourceSha256 until the file is
    // hashed.
    if (!analysis_) {
        analysis_ = new CAnalysisDlg(session_, *chart_, this);
        analysis_->sourceSha256 = [this] { return SourceSha256(); };
    }
    analysis_->Open();
}

void CHisdataDlg::SettleAnalysis() {
    if (analysis_) analysis_->Settle();
}

void CHisdataDlg::OnSave() {
    if (!set_.dataValid) return;
    // Passes the save button along with the request; nothing is saved without valid data.
    emit saveRequested(buttons_[4]);
}

int CHisdataDlg::OpenRecordFile() {
    QFileDialog dialog(this, QString(), LastFileFolder(session_.Context()));
    dialog.setNameFilters(FileDialogFilters(QString::fromUtf8(Tx(TextId::RecordFileOpenFilter))));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("jc");
    // Returns 0 on cancel; the folder is remembered before the load, so it is kept even if the
    // load fails.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    const QString path = dialog.selectedFiles().front();
    RememberFileFolder(session_.Context(), path);
    return OpenRecordFilePath(path);
}

int CHisdataDlg::OpenRecordFilePath(const QString& path) {
    // Only the extension is checked here; the content is checked by the load, which reports its
    // own failures.
    if (!RecordFile::HasExtension(path.toStdString())) {
        QMessageBox::information(this, QString::fromUtf8(Tx(TextId::RecordFilePromptCaption)),
                                 QString::fromUtf8(Tx(TextId::RecordFileWrongExtension)));
        return 0;
    }
    return LoadRecordFile(path);
}

int CHisdataDlg::LoadRecordFile(const QString& path) {
    // Neither worker may read or write the set while the file replaces it.
    SettleAnalysis();
    StopWorker();
    // A big file takes a moment to read and draw; show that the window is busy, not frozen.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RecordFile::LoadFailure failure;
    // The path is passed in the local 8-bit encoding.
    const RecordFileStatus status = session_.LoadRecordFile(path.toLocal8Bit().toStdString(), &failure);
    if (status != RecordFileStatus::Ok) {
        QGuiApplication::restoreOverrideCursor();
        if (analysis_) analysis_->RangeChanged();  // the set is as it was
        ShowMessage(this, QString::fromStdString(RecordFile::LoadMessage(status, failure)));
        return 0;
    }
    // Read again for its digest once the window has shown the records (see StartSourceSha256).
    DropSourceSha256();
    // Stored for StartSourceSha256, which historyComplete schedules; asked for earlier,
    // SourceSha256 hashes the file on the spot.
    sha256Path_ = path;
    // The file keeps the figures of the range shown when it was saved; the window shows all records.
    // The load has left the summaries matching the new records, and this keeps them so.
    set_.FitToAllRecords();
    InitDataListColumns();
    FillInfoList(false);
    // dataValid is set before the channel list is filled and the chart redrawn, which draw only
    // from valid data.
    set_.dataValid = 1;
    FillChannelList();
    // Stopped again just before the refill, as in QueryRange, so no worker runs while the chart is
    // erased and the session refills it.
    StopWorker();
    chart_->EraseChart();
    session_.RefillHistory();
    // One render, from the summaries, shown before the worker hands the data list over.
    RedrawChart();
    // The cursor is restored before the analysis dialog is told and the properties signal goes
    // out; 1 means the file is now shown.
    QGuiApplication::restoreOverrideCursor();
    if (analysis_) analysis_->RangeChanged();
    emit showHistoryProperties();
    return 1;
}
