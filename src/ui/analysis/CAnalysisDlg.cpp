/*
 * A non-modal popup that summarises the history set's current record range channel by channel,
 * with a mark telling whether and how the recording is archived. Small ranges are analysed on the
 * window thread. Larger ones go to worker_, and generation_ drops results made stale by a newer
 * start or by Settle. Sections are built one per event-loop turn after a worker's result, then the
 * popup is fitted to them. The review mark looks the recording up by a source hash or by the
 * SHA-256 of the set's bytes; hasher_ computes that hash off the window thread and caches it under
 * a key of the set's shape. Settle joins both threads and resets everything.
 */
#include "ui/analysis/CAnalysisDlg.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <mutex>

#include "core/analysis/AnalysisText.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/DeviceContext.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "store/AuditChain.h"
#include "ui/analysis/CExcursionStrip.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/HistoryTexts.h"
#include "ui/skin/ColorRef.h"

namespace {

// Width the popup is built at, and the least width FitSize gives unless the screen is narrower.
constexpr int kWidth = 880;
// Least height FitSize gives, so an empty or short analysis keeps a usable window.
constexpr int kLeastHeight = 320;

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

QString Time(int64_t t) {
    return HistoryTexts::Time(t);
}

// An empty unit gives the bare number, without a trailing space.
QString Figure(double value, const QString& unit) {
    const QString number = QString::fromStdString(AnalysisFigureText(value));
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// A channel's section: white, with a thin rounded border.
class SectionFrame : public QWidget {
protected:
    // The rectangle is drawn half a pixel inside, so the one-pixel antialiased border falls on
    // pixel centres and is not clipped at the edges.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0xd5, 0xdb, 0xe3));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// "start to end", the end's date left out when it is the start's.
QString SpanText(int64_t start, int64_t end) {
    // The text up to and including the first space is taken as the date. "D 10:00:00" to "D
    // 12:30:00" becomes the span from "D 10:00:00" to "12:30:00".
    const QString from = Time(start);
    QString to = Time(end);
    const qsizetype day = from.indexOf(QLatin1Char(' '));
    if (day > 0 && to.left(day + 1) == from.left(day + 1)) to = to.mid(day + 1);
    return QString::fromStdString(
        FormatText(Tx(TextId::AnaSpan), from.toUtf8().constData(), to.toUtf8().constData()));
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Colours and fonts through the palette, not a style sheet: a section has dozens of labels, and
    // style sheets would make building them cost more than a frame.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x5b, 0x64, 0x72));
    label->setPalette(palette);
    return label;
}

// The object name lets a value be found with findChild; the text can be selected for copying.
QLabel* Value(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// Only the nonzero parts are written. For example 90061 s is 1 day, 1 hour, 1 minute and 1 second;
// 3600 s is just one hour. A duration of zero gives the seconds text with 0. Parts are joined
// without a separator in the Chinese edition and with spaces otherwise.
QString CAnalysisDlg::DurationText(int64_t seconds) {
    if (seconds < 0) return QStringLiteral("-") + DurationText(-seconds);
    const long long parts[4] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    const TextId units[4] = {TextId::AnaDays, TextId::AnaHours, TextId::AnaMinutes, TextId::AnaSeconds};
    QStringList texts;
    for (int k = 0; k < 4; ++k)
        if (parts[k] != 0) texts << QString::fromStdString(FormatText(Tx(units[k]), parts[k]));
    if (texts.isEmpty()) texts << QString::fromStdString(FormatText(Tx(TextId::AnaSeconds), 0LL));
    return texts.join(IsChineseEdition() ? QString() : QStringLiteral(" "));
}

CAnalysisDlg::CAnalysisDlg(LoggerSession& session, CHistoryChart& chart, QWidget* parent)
    : CPopDlgFrame(Text(TextId::AnaTitle), parent), session_(session), chart_(chart) {
    setObjectName(QStringLiteral("analysis"));
    setModal(false);
    // body_ is not in a layout of the dialog: resizeEvent places it inside the frame's content
    // rect.
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    range_ = new QLabel(body_);
    range_->setObjectName(QStringLiteral("range"));
    QFont bold = range_->font();
    bold.setBold(true);
    range_->setFont(bold);
    range_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    durations_ = new QLabel(body_);
    durations_->setObjectName(QStringLiteral("durations"));
    layout->addWidget(range_);
    layout->addWidget(durations_);
    // Hidden until ShowReviewMark finds an archive to ask.
    mark_ = new QLabel(body_);
    mark_->setObjectName(QStringLiteral("reviewMark"));
    mark_->setWordWrap(true);
    mark_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mark_->hide();
    layout->addWidget(mark_);

    // The message and the scroll area share the stretch; only one of them is shown at a time.
    message_ = new QLabel(body_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setMinimumHeight(120);
    message_->hide();
    layout->addWidget(message_, 1);

    scroll_ = new QScrollArea(body_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll_);
    sections_ = new QVBoxLayout(content);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(8);
    // The trailing stretch keeps sections at the top; BuildSections inserts each section before
    // it.
    sections_->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);

    hint_ = Caption(Text(TextId::AnaHint), body_);
    layout->addWidget(hint_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    review_ = new QPushButton(Text(TextId::AnaReview), body_);
    review_->setObjectName(QStringLiteral("review"));
    review_->setMinimumWidth(std::max(96, review_->sizeHint().width() + 16));
    review_->setMinimumHeight(28);
    review_->hide();
    buttons->addWidget(review_);
    copy_ = new QPushButton(Text(TextId::AnaCopy), body_);
    copy_->setObjectName(QStringLiteral("copy"));
    // Enabled only once every section is built, so a copy never lists part of the channels.
    copy_->setEnabled(false);
    auto* close = new QPushButton(Text(TextId::AnaClose), body_);
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton* button : {copy_, close}) {
        button->setMinimumWidth(std::max(96, button->sizeHint().width() + 16));
        button->setMinimumHeight(28);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(copy_, &QPushButton::clicked, this, &CAnalysisDlg::CopyText);
    connect(review_, &QPushButton::clicked, this, [this] { ReviewRecording(); });
    // A replaceable member; ReviewRecording goes through it, so a different answer source can
    // stand in for the dialog.
    askReview = [this](const RecordingInfo& r, ReviewAnswer* answer) {
        return CArchiveAskDlg::AskReview(this, r, answer);
    };
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(kWidth, 560);
}

// Both threads use this dialog's session and post calls to it, so they are finished before its
// members are destroyed.
CAnalysisDlg::~CAnalysisDlg() {
    if (worker_.joinable()) worker_.join();
    if (hasher_.joinable()) hasher_.join();
}

void CAnalysisDlg::resizeEvent(QResizeEvent* event) {
    CPopDlgFrame::resizeEvent(event);
    // body_ has no layout parent, so it must be placed again on every resize.
    body_->setGeometry(BodyRect());
}

QRect CAnalysisDlg::BodyRect() const {
    return ContentRect().adjusted(12, 6, -12, -10);
}

// ---- analysing ---------------------------------------------------------------------------------

void CAnalysisDlg::Open() {
    show();
    raise();
    activateWindow();
    // Analyse runs after show so that the window is on screen while a worker computes.
    Analyse();
}

void CAnalysisDlg::Analyse() {
    // While busy the request is only noted; OnComputed runs Analyse again when the running result
    // comes in.
    if (Busy()) {
        again_ = true;
        return;
    }
    HistoryDataSet& set = session_.History();
    int first = 0, last = -1, channels = 0, total = 0;
    int64_t firstTime = 0, lastTime = 0;
    {
        // The bounds are copied under the set's lock; the analysis below works from these copies.
        std::lock_guard<std::mutex> lock(set.Mutex());
        if (!set.dataValid || set.recordCount <= 0) {
            hasAnalysis_ = false;
            analysis_ = RecordingAnalysis{};
            range_->clear();
            durations_->clear();
            HideReviewMark();
            ShowMessage(Text(TextId::AnaNoData));
            return;
        }
        total = set.recordCount;
        // first is clamped into the set, and last may end up below it. For example, with 100
        // records and a range of 120 to -1, first is 99, last is -1 and samples is 0.
        first = std::clamp(set.rangeFirst, 0, total - 1);
        last = std::min(set.rangeLast, total - 1);
        channels = static_cast<int>(set.channels.size());
        firstTime = set.timestamps[static_cast<size_t>(first)];
        lastTime = set.timestamps[static_cast<size_t>(std::max(last, 0))];
    }
    // Records times channels decides where the work runs, measured against windowThreadSamples.
    const int64_t samples = static_cast<int64_t>(std::max(last - first + 1, 0)) * channels;
    if (samples <= windowThreadSamples) {
        ShowReviewMark();
        {
            std::lock_guard<std::mutex> lock(set.Mutex());
            // Small enough to analyse on the window thread while holding the lock.
            analysis_ = AnalyseRecording(set, first, last);
        }
        hasAnalysis_ = true;
        ShowFigures(false);
        return;
    }
    // The range the worker covers is known now: say it while the figures are computed.
    range_->setText(
        QString::fromStdString(FormatText(Tx(TextId::AnaRange), Time(firstTime).toUtf8().constData(),
                                          Time(lastTime).toUtf8().constData(), first + 1, last + 1, total)));
    durations_->clear();
    hasAnalysis_ = false;
    ShowMessage(Text(TextId::AnaBusy));
    // Looks up the mark without hashing on the window thread; a hash that is needed is computed on
    // hasher_.
    ShowReviewMarkBeside();
    Start(first, last);
}

void CAnalysisDlg::Start(int first, int last) {
    // Each start has a new generation, so OnComputed can tell its own result from an older one.
    const unsigned generation = ++generation_;
    setCursor(Qt::BusyCursor);
    const HistoryDataSet* set = &session_.History();
    // The worker reads the set through a pointer without its lock, and posts the result to the
    // window thread as a queued call.
    worker_ = std::thread([this, set, first, last, generation] {
        auto result = std::make_shared<RecordingAnalysis>(AnalyseRecording(*set, first, last));
        QMetaObject::invokeMethod(
            this, [this, generation, result] { OnComputed(generation, std::move(*result)); },
            Qt::QueuedConnection);
    });
}

void CAnalysisDlg::OnComputed(unsigned generation, RecordingAnalysis result) {
    // A result from before Settle: its thread was joined there, and worker_ may be a newer one.
    if (generation != generation_) return;
    // The worker posts its result last, so this join waits only for the thread to end.
    if (worker_.joinable()) worker_.join();
    unsetCursor();
    if (again_) {
        // A range change that arrived while busy is analysed now, and this result is discarded.
        again_ = false;
        Analyse();
        return;
    }
    analysis_ = std::move(result);
    hasAnalysis_ = true;
    ShowFigures(true);
}

// Joins both threads first, so nothing reads the set or posts after this returns. The generation
// bumps make results already queued from them be ignored.
void CAnalysisDlg::Settle() {
    if (worker_.joinable()) worker_.join();
    if (hasher_.joinable()) hasher_.join();
    ++hashGeneration_;
    hashing_ = false;
    hashWanted_.clear();
    ++generation_;
    again_ = false;
    unsetCursor();
    hasAnalysis_ = false;
    analysis_ = RecordingAnalysis{};
    range_->clear();
    durations_->clear();
    // Clearing the cached hash makes the next mark hash the bytes again.
    sha256_.clear();
    HideReviewMark();
    ShowMessage(Text(TextId::AnaNoData));
}

void CAnalysisDlg::RangeChanged() {
    // ownZoom_ is set while ZoomTo moves the chart, so the popup keeps the analysis it shows. A
    // hidden popup waits for Open.
    if (ownZoom_ || !isVisible()) return;
    Analyse();
}

void CAnalysisDlg::ChannelsChanged() {
    // Only which channels are visible changed, so sections are rebuilt from the existing analysis;
    // during a worker run the coming result will show them.
    if (!hasAnalysis_ || Busy() || !isVisible()) return;
    ShowFigures(false);
}

// ---- review mark -------------------------------------------------------------------------------

QString CAnalysisDlg::Sha256Key() const {
    // A download adds records to the same set without a Settle, and the range is part of the bytes: the
    // hash is worked out again when either changed.
    const HistoryDataSet& set = session_.History();
    // Read under the lock so the five values belong together. For example 500 records, 3 channels,
    // last time T and range 10 to 200 give "500/3/T/10-200".
    std::lock_guard<std::mutex> lock(set.Mutex());
    return QStringLiteral("%1/%2/%3/%4-%5")
        .arg(set.recordCount)
        .arg(set.channels.size())
        .arg(set.timestamps.empty() ? 0 : set.timestamps.back())
        .arg(set.rangeFirst)
        .arg(set.rangeLast);
}

QString CAnalysisDlg::Sha256() {
    const QString key = Sha256Key();
    // A changed key drops the hash, so a stale one is never returned.
    if (key != sha256Key_) sha256_.clear();
    sha256Key_ = key;
    if (sha256_.isEmpty()) {
        // The bytes the save button would write, which are those an archived download was stored as,
        // hashed where they are.
        const HistoryDataSet& set = session_.History();
        std::lock_guard<std::mutex> lock(set.Mutex());
        // Computed here on the calling thread, under the lock, when no hash for this key is
        // cached.
        sha256_ = AuditChain::Sha256Hex(RecordFile::ImageLocked(set, session_.Context().historyParameters));
    }
    return sha256_;
}

void CAnalysisDlg::ShowReviewMarkBeside() {
    const QString key = Sha256Key();
    // The cached hash still fits the set, so the mark can be shown at once.
    if (key == sha256Key_ && !sha256_.isEmpty()) {
        ShowReviewMark();
        return;
    }
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    const QString source = sourceSha256 ? sourceSha256() : QString();
    RecordingInfo recording;
    // Without a store, or when the source hash settles the lookup (found or failed otherwise than
    // NoRecording), ShowReviewMark needs no hash of the set.
    if (!store ||
        (!source.isEmpty() && store->FindBySha256(source, &recording).error != ArchiveError::NoRecording)) {
        ShowReviewMark();
        return;
    }
    // Hidden until the hash arrives, rather than showing a mark that may not fit.
    HideReviewMark();
    StartHash(key);
}

void CAnalysisDlg::StartHash(const QString& key) {
    hashWanted_ = key;
    // Only one hasher runs at a time; hashWanted_ always holds the latest key asked for.
    if (hashing_) return;                    // the running one's result asks for this key when it comes
    if (hasher_.joinable()) hasher_.join();  // finished: its result came
    hashing_ = true;
    const unsigned generation = hashGeneration_;
    const HistoryDataSet* set = &session_.History();
    // The parameters are copied into the thread, so it does not read the session's context later.
    const DeviceParameters history = session_.Context().historyParameters;
    hasher_ = std::thread([this, set, history, generation, key] {
        RecordFile::Image image;
        {
            // The small fields (the range among them) are copied under the lock; the records are read
            // without it, as the analysis worker reads them.
            std::lock_guard<std::mutex> lock(set->Mutex());
            image = RecordFile::ImageLocked(*set, history);
        }
        // Hashed outside the lock, so the window thread can take it meanwhile.
        const QString sha256 = AuditChain::Sha256Hex(image);
        QMetaObject::invokeMethod(
            this, [this, generation, key, sha256] { OnHashed(generation, key, sha256); },
            Qt::QueuedConnection);
    });
}

void CAnalysisDlg::OnHashed(unsigned generation, const QString& key, const QString& sha256) {
    // A result from before Settle: its thread was joined there.
    if (generation != hashGeneration_) return;
    // The thread has posted its result and is ending, so the join is short.
    if (hasher_.joinable()) hasher_.join();
    hashing_ = false;
    const QString now = Sha256Key();
    // Only a hash for the set as it is now is cached, and it is shown if the popup is open.
    if (key == now) {
        sha256Key_ = key;
        sha256_ = sha256;
        hashWanted_.clear();
        if (isVisible()) ShowReviewMark();
    } else if (hashWanted_ == now) {
        StartHash(now);
    }
}

ArchiveStatus CAnalysisDlg::FindArchived(ArchiveStore& store, RecordingInfo* out) {
    // sourceSha256 is an optional callable member; its hash is tried first.
    const QString source = sourceSha256 ? sourceSha256() : QString();
    if (!source.isEmpty()) {
        const ArchiveStatus status = store.FindBySha256(source, out);
        if (status.error != ArchiveError::NoRecording) return status;
    }
    // Otherwise the set's own bytes are looked up, hashed here if the cache does not fit.
    return store.FindBySha256(Sha256(), out);
}

void CAnalysisDlg::HideReviewMark() {
    mark_->clear();
    mark_->hide();
    review_->hide();
}

void CAnalysisDlg::ShowReviewMark() {
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    // session_.Archive fills status when it gives no store.
    if (!store) {
        // No archive to ask (it cannot be opened): the analysis stands on its own.
        HideReviewMark();
        return;
    }
    RecordingInfo recording;
    status = FindArchived(*store, &recording);
    if (status.error == ArchiveError::NoRecording)
        mark_->setText(Text(TextId::AnaNotArchived));
    else
        mark_->setText(status.Ok() ? ArchiveMarks::MarkText(recording) : status.message);
    mark_->show();
    // Reviewing is offered only for a recording that was found and is not deleted.
    review_->setVisible(status.Ok() && !recording.deleted);
}

bool CAnalysisDlg::ReviewRecording() {
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    RecordingInfo recording;
    if (store) status = FindArchived(*store, &recording);
    ReviewAnswer answer;
    // A refused question ends here with nothing changed. Without a found recording nothing is
    // asked, and the error below is shown.
    if (status.Ok() && (!askReview || !askReview(recording, &answer))) return false;
    if (status.Ok()) status = store->Review(recording.id, answer.verdict, answer.comment);
    // Refreshes the mark so it shows the new verdict; an error then replaces its text.
    ShowReviewMark();
    if (!status.Ok()) {
        mark_->setText(status.message);
        mark_->show();
    }
    return status.Ok();
}

// ---- showing -----------------------------------------------------------------------------------

void CAnalysisDlg::ShowMessage(const QString& text) {
    // Sections are removed first, so a stale table never stays behind a message.
    ClearSections();
    message_->setText(text);
    message_->show();
    scroll_->hide();
    hint_->hide();
    copy_->setEnabled(false);
}

void CAnalysisDlg::ClearSections() {
    // Bumping buildGeneration_ makes timers already queued by BuildSections do nothing.
    ++buildGeneration_;
    toBuild_.clear();
    // Deleting a section also takes it out of sections_.
    for (const Shown& s : shown_) delete s.section;
    shown_.clear();
}

// bySection is true after a worker's analysis, so sections are built one per turn.
void CAnalysisDlg::ShowFigures(bool bySection) {
    const RecordingAnalysis& a = analysis_;
    int total = 0;
    std::vector<int> visible;
    {
        HistoryDataSet& set = session_.History();
        std::lock_guard<std::mutex> lock(set.Mutex());
        total = set.recordCount;
        // Limited to both the analysis's channels and the set's, so MakeSection can index either
        // list with the same number.
        for (size_t k = 0; k < a.channels.size() && k < set.channels.size(); ++k)
            if (set.channels[k].visible) visible.push_back(static_cast<int>(k));
    }
    // The range held no records: the message replaces the figures, and listeners still get
    // analysed.
    if (a.recordCount <= 0) {
        range_->clear();
        durations_->clear();
        ShowMessage(Text(TextId::AnaEmptyRange));
        emit analysed();
        return;
    }
    range_->setText(QString::fromStdString(
        FormatText(Tx(TextId::AnaRange), Time(a.firstTime).toUtf8().constData(),
                   Time(a.lastTime).toUtf8().constData(), a.first + 1, a.last + 1, total)));
    durations_->setText(QString::fromStdString(
        FormatText(Tx(TextId::AnaDurations), DurationText(a.tripSeconds).toUtf8().constData(),
                   DurationText(a.recordingSeconds).toUtf8().constData())));
    if (visible.empty()) {
        ShowMessage(Text(TextId::AnaNoChannelShown));
        emit analysed();
        return;
    }
    ClearSections();
    // toBuild_ keeps the channels in the set's order; BuildSections takes them from the front.
    toBuild_ = visible;
    BuildSections(bySection);
}

void CAnalysisDlg::BuildSections(bool oneNow) {
    // A section is a few dozen widgets: after a worker's analysis they are built one section per turn
    // of the event loop, so that the window thread never stops for longer than a frame.
    const size_t count = oneNow ? std::min<size_t>(1, toBuild_.size()) : toBuild_.size();
    for (size_t n = 0; n < count; ++n) {
        Shown s;
        s.channel = toBuild_.front();
        toBuild_.erase(toBuild_.begin());
        s.section = MakeSection(s.channel);
        s.strip = s.section->findChild<CExcursionStrip*>(QStringLiteral("strip"));
        // Inserted before the trailing stretch, which is always the layout's last item.
        sections_->insertWidget(sections_->count() - 1, s.section);
        s.section->show();  // now, not queued as the layout would: the height is fitted to it below
        // Its labels' text laid out on this turn too, not all sections' on the turn that shows them.
        s.section->layout()->activate();
        shown_.push_back(s);
    }
    if (!toBuild_.empty()) {
        // The rest is built on later turns; the generation check drops this once the sections have
        // been cleared.
        QTimer::singleShot(0, this, [this, build = buildGeneration_] {
            if (build == buildGeneration_) BuildSections(true);
        });
        return;
    }
    // Shown together once all are built: one layout and one paint, not one per section.
    message_->hide();
    scroll_->show();
    hint_->show();
    copy_->setEnabled(true);
    // When all were built in one call, the popup is fitted at once.
    if (!oneNow) {
        FitSize();
        emit analysed();
        return;
    }
    // Fitting the popup to them paints all of it anew at its new size: on a turn of its own, after the
    // one that lays the sections out and paints them. A timer, not a queued call: the paint is a posted
    // event of low priority, which a queued call would come before.
    QTimer::singleShot(1, this, [this, build = buildGeneration_] {
        if (build != buildGeneration_) return;
        FitSize();
        emit analysed();
    });
}

QWidget* CAnalysisDlg::MakeSection(int index) {
    // index is a position in analysis_.channels and set.channels alike, not the device's channel
    // number.
    const ChannelAnalysis& c = analysis_.channels[static_cast<size_t>(index)];
    QColor colour;
    {
        HistoryDataSet& set = session_.History();
        std::lock_guard<std::mutex> lock(set.Mutex());
        colour = ColorFromRef(set.channels[static_cast<size_t>(index)].colour);
    }
    const QString unit = QString::fromStdString(session_.Context().units.Lookup(c.unitCode));
    auto* section = new SectionFrame;
    const QString name = QStringLiteral("channel%1").arg(c.channelNumber + 1);
    section->setObjectName(name);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setSpacing(4);

    // Heading: the channel as the channel list names it, in its colour, and its alarm limits.
    auto* heading = new QHBoxLayout;
    QString title = HistoryTexts::ChannelName(c.channelNumber) + QStringLiteral("  ") +
                    QString::fromStdString(ChannelTypeName(c.typeCode));
    if (!unit.isEmpty()) title += QStringLiteral("  (") + unit + QLatin1Char(')');
    auto* titleLabel = new QLabel(title, section);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(bold);
    QPalette titlePalette = titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, colour);
    titleLabel->setPalette(titlePalette);
    heading->addWidget(titleLabel);
    heading->addStretch(1);
    // Upper limit first, then lower; AnaAlarmOff when the channel has no alarm.
    const QString limits =
        c.alarmEnabled ? QString::fromStdString(FormatText(Tx(TextId::AnaLimits),
                                                           Figure(c.alarmUpper, unit).toUtf8().constData(),
                                                           Figure(c.alarmLower, unit).toUtf8().constData()))
                       : Text(TextId::AnaAlarmOff);
    auto* limitsLabel = Caption(limits, section);
    limitsLabel->setObjectName(QStringLiteral("limits"));
    heading->addWidget(limitsLabel);
    layout->addLayout(heading);

    // Three groups of four columns, each a caption, a value, a time and a gap. Maximum takes 0 to
    // 2, minimum 4 to 6 and average 8 and 9; column 10 takes the spare width.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    if (c.hasFigures) {
        grid->addWidget(Caption(Text(TextId::AnaMaximum), section), 0, 0);
        grid->addWidget(Value(Figure(c.maximum, unit), "maximum", section), 0, 1);
        grid->addWidget(Value(Time(c.maximumTime), "maximumTime", section), 0, 2);
        grid->addWidget(Caption(Text(TextId::AnaMinimum), section), 0, 4);
        grid->addWidget(Value(Figure(c.minimum, unit), "minimum", section), 0, 5);
        grid->addWidget(Value(Time(c.minimumTime), "minimumTime", section), 0, 6);
        grid->addWidget(Caption(Text(TextId::AnaAverage), section), 0, 8);
        grid->addWidget(Value(Figure(c.average, unit), "average", section), 0, 9);
    } else {
        grid->addWidget(Value(Text(TextId::AnaNoValid), "noValid", section), 0, 0, 1, 3);
    }
    grid->addWidget(Caption(Text(TextId::AnaValid), section), 1, 0);
    grid->addWidget(Value(QString::number(c.validCount), "valid", section), 1, 1);
    grid->addWidget(Caption(Text(TextId::AnaInvalid), section), 1, 4);
    grid->addWidget(Value(QString::number(c.invalidCount), "invalid", section), 1, 5);
    if (c.hasMkt) {
        grid->addWidget(Caption(Text(TextId::AnaMkt), section), 1, 8);
        grid->addWidget(Value(Figure(c.mkt, unit), "mkt", section), 1, 9);
    }
    // Fixed least widths line the columns of every section up with each other.
    const QFontMetrics metrics(font());
    // Widths come from sample strings, not from this section's values, so every section gets the
    // same columns.
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("-0000.0 %RH")) + 8;
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12;
    for (int group = 0; group < 3; ++group) {
        // Every caption column is as wide as the AnaMkt caption plus 8.
        grid->setColumnMinimumWidth(4 * group, metrics.horizontalAdvance(Text(TextId::AnaMkt)) + 8);
        grid->setColumnMinimumWidth(4 * group + 1, figureWidth);
        if (group < 2) grid->setColumnMinimumWidth(4 * group + 2, timeWidth);
    }
    grid->setColumnMinimumWidth(3, 12);
    grid->setColumnMinimumWidth(7, 12);
    grid->setColumnStretch(10, 1);
    layout->addLayout(grid);

    if (c.alarmEnabled) {
        // One row per side: count, total duration, the longest run and when it lay, the first start.
        auto* table = new QGridLayout;
        table->setHorizontalSpacing(14);
        table->setVerticalSpacing(2);
        const TextId heads[4] = {TextId::AnaCount, TextId::AnaTotal, TextId::AnaLongest, TextId::AnaFirst};
        // Column 4 has no heading: the longest run's span sits there, beside its duration.
        const int headColumns[4] = {1, 2, 3, 5};
        for (int k = 0; k < 4; ++k) table->addWidget(Caption(Text(heads[k]), section), 0, headColumns[k]);
        struct SideRow {
            const SideSummary& summary;
            TextId label;
            double limit;
            const char* names[5];
        };
        const SideRow rows[2] = {
            {c.above,
             TextId::AnaAbove,
             c.alarmUpper,
             {"aboveCount", "aboveTotal", "aboveLongest", "aboveLongestSpan", "aboveFirst"}},
            {c.below,
             TextId::AnaBelow,
             c.alarmLower,
             {"belowCount", "belowTotal", "belowLongest", "belowLongestSpan", "belowFirst"}},
        };
        for (int r = 0; r < 2; ++r) {
            const SideRow& row = rows[r];
            const SideSummary& s = row.summary;
            table->addWidget(Caption(Text(row.label) + QLatin1Char(' ') + Figure(row.limit, unit), section),
                             r + 1, 0);
            // A count without a valid index into excursions shows dashes instead of reading past
            // the list.
            const bool any =
                s.count > 0 && s.longest >= 0 && s.longest < static_cast<int>(c.excursions.size());
            QString longest = QStringLiteral("—"), span = QStringLiteral("—"),
                    firstStart = QStringLiteral("—");
            if (any) {
                const Excursion& e = c.excursions[static_cast<size_t>(s.longest)];
                // Duration is samples times the record interval; for example 12 samples at 300 s
                // give 3600 s, one hour.
                longest = DurationText(static_cast<int64_t>(e.Samples()) * analysis_.recordInterval);
                span = SpanText(e.start, e.end);
                firstStart = Time(s.firstStart);
            }
            const QString cells[5] = {QString::number(s.count),
                                      s.count > 0 ? DurationText(s.durationSeconds) : QStringLiteral("—"),
                                      longest, span, firstStart};
            for (int k = 0; k < 5; ++k)
                table->addWidget(Value(cells[k], row.names[k], section), r + 1, k + 1);
        }
        table->setColumnMinimumWidth(0,
                                     metrics.horizontalAdvance(Text(TextId::AnaAbove) + " -0000.0 %RH") + 8);
        table->setColumnMinimumWidth(5, timeWidth);
        table->setColumnStretch(6, 1);
        layout->addLayout(table);

        auto* strip = new CExcursionStrip(section);
        strip->setObjectName(QStringLiteral("strip"));
        strip->SetExcursions(analysis_.first, analysis_.last, analysis_.firstTime, analysis_.lastTime,
                             &c.excursions, colour);
        // Reads analysis_ when the strip asks, so the tip describes the analysis as it stands
        // then; an index out of range gives an empty tip.
        strip->describe = [this, index, unit](int excursion) {
            const ChannelAnalysis& channel = analysis_.channels[static_cast<size_t>(index)];
            if (excursion < 0 || excursion >= static_cast<int>(channel.excursions.size())) return QString();
            const Excursion& e = channel.excursions[static_cast<size_t>(excursion)];
            return QString::fromStdString(
                FormatText(Tx(TextId::AnaExcursionTip),
                           Tx(e.side == ExcursionSide::Above ? TextId::AnaAbove : TextId::AnaBelow),
                           Time(e.start).toUtf8().constData(), Time(e.end).toUtf8().constData(),
                           DurationText(static_cast<int64_t>(e.Samples()) * analysis_.recordInterval)
                               .toUtf8()
                               .constData(),
                           Figure(e.peak, unit).toUtf8().constData()));
        };
        connect(strip, &CExcursionStrip::excursionClicked, this,
                [this, index](int excursion) { ZoomTo(index, excursion); });
        layout->addWidget(strip);
    }
    return section;
}

void CAnalysisDlg::FitSize() {
    // As wide as the widest section and as high as the sections need, within the screen; a long list
    // scrolls.
    body_->setGeometry(BodyRect());
    body_->layout()->activate();
    QWidget* content = scroll_->widget();
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    // The frame's width outside the viewport, plus the content's least width, plus room for a
    // vertical scroll bar.
    const int wide = width() - scroll_->viewport()->width() + content->minimumSizeHint().width() + bar;
    const int high = height() - scroll_->height() + content->sizeHint().height() + 2;
    // Used when the popup has no screen yet.
    QRect screenArea(0, 0, 1280, 900);
    if (QScreen* s = screen()) screenArea = s->availableGeometry();
    // For example, on an available screen of 1920 by 1080 the width is kept between 880 and 1880
    // and the height between 320 and 1020.
    const QSize target(
        std::clamp(std::max(wide, kWidth), kWidth / 2, std::max(screenArea.width() - 40, kWidth / 2)),
        std::clamp(high, kLeastHeight, std::max(screenArea.height() - 60, kLeastHeight)));
    // No resize, and so no new paint, when the size already fits.
    if (target == size()) return;
    resize(target);
    // Grown past the screen's edges: back onto it, so the buttons stay reachable.
    if (isVisible())
        move(std::clamp(x(), screenArea.left(), std::max(screenArea.left(), screenArea.right() - width())),
             std::clamp(y(), screenArea.top(), std::max(screenArea.top(), screenArea.bottom() - height())));
}

// ---- actions -----------------------------------------------------------------------------------

void CAnalysisDlg::ZoomTo(int channel, int excursion) {
    // Nothing to zoom to while there is no analysis or a worker is computing one.
    if (!hasAnalysis_ || Busy()) return;
    const std::vector<Excursion>& list = analysis_.channels[static_cast<size_t>(channel)].excursions;
    if (excursion < 0 || excursion >= static_cast<int>(list.size())) return;
    const Excursion& e = list[static_cast<size_t>(excursion)];
    // The popup keeps its own range: the next mark is still there to click.
    ownZoom_ = true;
    // Zooms to the excursion's record indices, not to its times.
    chart_.ZoomToRecords(e.first, e.last);
    ownZoom_ = false;
    // Other strips drop their selection, so only the clicked channel shows one.
    for (const Shown& s : shown_)
        if (s.channel != channel && s.strip) s.strip->SetSelected(-1);
}

QStringList CAnalysisDlg::TextLines() {
    QStringList lines;
    if (!hasAnalysis_) return lines;
    // The copy holds only the shown channels, in their shown order, so the text matches the popup.
    RecordingAnalysis shown = analysis_;
    shown.channels.clear();
    for (const Shown& s : shown_)
        shown.channels.push_back(analysis_.channels[static_cast<size_t>(s.channel)]);
    for (const std::string& line : AnalysisTextLines(shown, session_.Context().units))
        lines << QString::fromStdString(line);
    return lines;
}

void CAnalysisDlg::CopyText() {
    const QStringList lines = TextLines();
    if (lines.isEmpty()) return;
    // The lines end with a newline too, so the pasted text ends on a complete line.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Looks up by the device's channel number, not by position; a channel with no section gives
// nullptr.
QWidget* CAnalysisDlg::Section(int channelNumber) const {
    for (const Shown& s : shown_)
        if (analysis_.channels[static_cast<size_t>(s.channel)].channelNumber == channelNumber)
            return s.section;
    return nullptr;
}

CExcursionStrip* CAnalysisDlg::Strip(int channelNumber) const {
    for (const Shown& s : shown_)
        if (analysis_.channels[static_cast<size_t>(s.channel)].channelNumber == channelNumber) return s.strip;
    return nullptr;
}

QString CAnalysisDlg::RangeText() const {
    // The text as shown, including the range written while a worker computes.
    return range_->text();
}
