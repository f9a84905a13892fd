/*
 * Builds the archive window and keeps its two lists in step with the filters and the stores. Every
 * filter change calls Refilter. Refilter reads the local store's recordings and audit trail, adds
 * the lab server's recordings through ReadServer, drops rows whose logger does not match, merges
 * both lists with ArchivePlaces::Merge and rebuilds both trees, keeping the chosen recording by
 * its hash. Each list row carries the local id (Qt::UserRole) and its index into recordings_
 * (Qt::UserRole + 1). recordings_ and places_ are parallel vectors that are always cleared and
 * refilled together, and CurrentIndex and CurrentSource use them to find the recording and the
 * store that Open, Export, Review and Delete act on.
 */
#include "ui/archive/CArchiveDlg.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "ui/archive/ArchiveFiles.h"
#include "ui/archive/CArchiveSyncLine.h"
#include "ui/archive/CLabServerDlg.h"
#include "ui/history/HistoryTexts.h"
#include "ui/skin/FileDialogFolder.h"

namespace {

// True only when the file opened and every byte was written; a short write returns false and may
// leave a partial file at path.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file archive never rewrites a recording's file, only puts a new one under the name or moves it
// aside: a second name for it is a copy that costs neither memory nor the disk, and keeps the bytes
// the history window reads while the archive deletes the recording. Across file systems it is copied
// a block at a time.
bool LinkOrCopy(const QString& stored, const QString& path) {
    // Cleared first because link() fails when the new name already exists, and QFile::copy does
    // not overwrite an existing file either.
    QFile::remove(path);
    // link() returns 0 on success; on any failure, for example across file systems, the bytes are
    // copied instead.
    if (::link(QFile::encodeName(stored).constData(), QFile::encodeName(path).constData()) == 0) return true;
    return QFile::copy(stored, path);
}

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// The second number defaults to 0 for texts that take only one.
QString Format(TextId id, long long a, long long b = 0) {
    return QString::fromStdString(FormatText(Tx(id), a, b));
}

// An unknown time gives an empty cell, not a made-up one.
QString TimeText(const std::optional<qint64>& t) {
    return t ? HistoryTexts::Time(*t) : QString();
}

// Deleted wins over any mark, and Approved is tested before Reviewed(), so its text is used
// whenever both would hold; no mark gives an empty cell.
QString Verdict(const RecordingInfo& r) {
    if (r.deleted) return Text(TextId::ArwDeleted);
    if (r.verdict == QLatin1String(ReviewVerdict::Approved)) return Text(TextId::ArwVerdictApproved);
    if (r.Reviewed()) return Text(TextId::ArwVerdictReviewed);
    return {};
}

// A flat list: no root decoration, rows of one height, and the last column stretches to fill the
// width.
QTreeWidget* MakeList(const std::initializer_list<TextId>& columns, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    QStringList headers;
    for (TextId id : columns) headers << Text(id);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->header()->setStretchLastSection(true);
    return list;
}

QLabel* Label(TextId id, QWidget* parent) {
    return new QLabel(Text(id), parent);
}

}  // namespace

CArchiveDlg::CArchiveDlg(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(Text(TextId::ArwTitle), parent), session_(session) {
    setObjectName(QStringLiteral("archive"));
    // Modeless, so the history window stays usable while this one is open.
    setModal(false);
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(6);
    logger_ = new QLineEdit(body_);
    logger_->setObjectName(QStringLiteral("logger"));
    logger_->setClearButtonEnabled(true);
    dates_ = new QCheckBox(Text(TextId::ArwDates), body_);
    dates_->setObjectName(QStringLiteral("dates"));
    const QDate today = QDate::currentDate();
    // The range defaults to the last month up to today, but it takes no effect until the dates box
    // is checked, which also enables both editors.
    from_ = new QDateEdit(today.addMonths(-1), body_);
    to_ = new QDateEdit(today, body_);
    for (QDateEdit* date : {from_, to_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setEnabled(false);
    }
    text_ = new QLineEdit(body_);
    text_->setObjectName(QStringLiteral("text"));
    text_->setClearButtonEnabled(true);
    review_ = new QComboBox(body_);
    // Refilter casts the current index straight to RecordingFilter::Review, so these items must
    // keep that enum's order, with index 0 meaning Any.
    review_->addItems(
        {Text(TextId::ArwReviewAll), Text(TextId::ArwReviewDone), Text(TextId::ArwReviewNotDone)});
    filters->addWidget(Label(TextId::ArwLogger, body_));
    filters->addWidget(logger_, 1);
    filters->addWidget(dates_);
    filters->addWidget(from_);
    filters->addWidget(Label(TextId::ArwDatesTo, body_));
    filters->addWidget(to_);
    filters->addWidget(Label(TextId::ArwText, body_));
    filters->addWidget(text_, 2);
    filters->addWidget(review_);
    layout->addLayout(filters);

    tabs_ = new QTabWidget(body_);
    list_ =
        MakeList({TextId::ArwColSerial, TextId::ArwColModel, TextId::ArwColFirst, TextId::ArwColLast,
                  TextId::ArwColRecords, TextId::ArwColExcursions, TextId::ArwColKept, TextId::ArwColReviewed,
                  TextId::ArwColMarkBy, TextId::ArwColMarkAt, TextId::ArwColComment},
                 tabs_);
    audit_ = MakeList({TextId::ArwColTime, TextId::ArwColWho, TextId::ArwColLogger, TextId::ArwColWhat,
                       TextId::ArwColOld, TextId::ArwColNew, TextId::ArwColReason},
                      tabs_);
    tabs_->addTab(list_, Text(TextId::ArwTabRecordings));
    tabs_->addTab(audit_, Text(TextId::ArwTabAudit));
    layout->addWidget(tabs_, 1);

    outcome_ = new QLabel(body_);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(outcome_);
    syncLine_ = new CArchiveSyncLine(session_.Syncer(), body_);
    layout->addWidget(syncLine_);

    auto* buttons = new QHBoxLayout;
    open_ = new QPushButton(Text(TextId::ArwOpen), body_);
    export_ = new QPushButton(Text(TextId::ArwExport), body_);
    verify_ = new QPushButton(Text(TextId::ArwVerify), body_);
    reviewButton_ = new QPushButton(Text(TextId::ArwReview), body_);
    delete_ = new QPushButton(Text(TextId::ArwDelete), body_);
    import_ = new QPushButton(Text(TextId::ArwImport), body_);
    buttons->addWidget(import_);
    labServer_ = new QPushButton(Text(TextId::AsvButton), body_);
    labServer_->setObjectName(QStringLiteral("labServer"));
    labServer_->setMinimumWidth(90);
    buttons->addWidget(labServer_);
    buttons->addStretch(1);
    for (QPushButton* button : {open_, export_, reviewButton_, delete_, verify_}) {
        button->setMinimumWidth(90);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // Filter changes call Refilter, not Reload, so a server that failed is not asked again on each
    // keystroke.
    connect(logger_, &QLineEdit::textChanged, this, &CArchiveDlg::Refilter);
    connect(text_, &QLineEdit::textChanged, this, &CArchiveDlg::Refilter);
    connect(dates_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        Refilter();
    });
    connect(from_, &QDateEdit::dateChanged, this, &CArchiveDlg::Refilter);
    connect(to_, &QDateEdit::dateChanged, this, &CArchiveDlg::Refilter);
    connect(review_, &QComboBox::currentIndexChanged, this, &CArchiveDlg::Refilter);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, &CArchiveDlg::UpdateButtons);
    connect(open_, &QPushButton::clicked, this, [this] { OpenCurrent(); });
    connect(export_, &QPushButton::clicked, this, &CArchiveDlg::OnExport);
    connect(verify_, &QPushButton::clicked, this, [this] { VerifyArchive(); });
    connect(reviewButton_, &QPushButton::clicked, this, [this] { ReviewCurrent(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    connect(import_, &QPushButton::clicked, this, &CArchiveDlg::OnImport);
    import_->setMinimumWidth(90);
    connect(labServer_, &QPushButton::clicked, this, [this] {
        CLabServerDlg dialog(session_, this);
        // Reload clears the remembered server failure, so changed server settings are tried at
        // once.
        if (dialog.exec() == QDialog::Accepted) Reload();
    });
    setAcceptDrops(true);
    // The default askers show the skinned dialogs; tests replace these members to answer without a
    // window.
    askReview = [this](const RecordingInfo& r, ReviewAnswer* answer) {
        return CArchiveAskDlg::AskReview(this, r, answer);
    };
    askDeleteReason = [this](const RecordingInfo& r, QString* reason) {
        return CArchiveAskDlg::AskDeleteReason(this, r, reason);
    };
    chooseImportFiles = [this] { return ChooseRecordFiles(this, session_.Context()); };
    // A download is archived while the window shows: it joins the list.
    connect(&session_, &LoggerSession::downloadArchived, this, [this] {
        if (isVisible()) Reload();
    });

    // A sync that reached the server: a server that could not be read can be again, and what was sent
    // is kept on both now. What the outcome line said stays.
    connect(&session_.Syncer(), &CArchiveSyncer::synced, this, [this](const SyncOutcome& outcome) {
        // Only a sync that succeeded while the window shows can change what the lists hold.
        if (!outcome.status.Ok() || !isVisible()) return;
        // Nothing to refresh when the server was readable and nothing was sent.
        if (serverFailure_.isEmpty() && outcome.recordingsSent == 0) return;
        // Reload replaces the outcome line with the recording count, so the text shown before it
        // is put back afterwards.
        const QString said = outcome_->text();
        Reload();
        ShowOutcome(said);
    });

    resize(960, 560);
    Reload();
}

CArchiveDlg::~CArchiveDlg() = default;

QLabel* CArchiveDlg::SyncLine() const {
    return syncLine_;
}

void CArchiveDlg::resizeEvent(QResizeEvent* event) {
    CPopDlgFrame::resizeEvent(event);
    // The body fills the frame's content area, inset 12 pixels at the sides, 6 at the top and 10
    // at the bottom.
    body_->setGeometry(ContentRect().adjusted(12, 6, -12, -10));
}

void CArchiveDlg::ShowOutcome(const QString& text) {
    outcome_->setText(text);
}

// The logger box matches a part of the serial number or the model, as people remember them.
bool CArchiveDlg::LoggerMatches(const LoggerIdentity& logger) const {
    // Leading and trailing spaces are ignored; an empty box matches every logger.
    const QString wanted = logger_->text().trimmed();
    return wanted.isEmpty() || logger.serial.contains(wanted, Qt::CaseInsensitive) ||
           logger.model.contains(wanted, Qt::CaseInsensitive);
}

void CArchiveDlg::Reload() {
    // Forgetting the failure makes ReadServer open the server again.
    serverFailure_.clear();
    Refilter();
}

void CArchiveDlg::Refilter() {
    const int currentIndex = CurrentIndex();
    // The hash is taken before recordings_ is cleared, because CurrentIndex indexes into it; the
    // hash still identifies the row after the rebuild.
    const QString current = currentIndex >= 0 ? recordings_[size_t(currentIndex)].sha256 : QString();
    recordings_.clear();
    places_.clear();
    entries_.clear();
    list_->clear();
    audit_->clear();
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    // Without an archive, both lists stay empty and only the reason is shown.
    if (!store) {
        ShowOutcome(status.message);
        return;
    }
    RecordingFilter filter;
    AuditFilter auditFilter;
    filter.text = auditFilter.text = text_->text().trimmed();
    if (dates_->isChecked()) {
        // Recordings are filtered in seconds and audit entries in milliseconds. For an end of day
        // at second T, the trail runs up to T*1000+999, so entries in that last second's
        // milliseconds are kept.
        const qint64 from = from_->date().startOfDay().toSecsSinceEpoch();
        const qint64 to = to_->date().endOfDay().toSecsSinceEpoch();
        filter.from = from;
        filter.to = to;
        auditFilter.from = from * 1000;
        auditFilter.to = to * 1000 + 999;
    }
    filter.review = static_cast<RecordingFilter::Review>(review_->currentIndex());

    std::vector<RecordingInfo> all;
    status = store->List(filter, &all);
    std::vector<AuditEntry> trail;
    // The trail is read only when the list was read; the first failure ends the reload with its
    // message.
    if (status.Ok()) status = ReadTrail(*store, auditFilter, &trail);
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return;
    }
    std::vector<RecordingInfo> remote;
    QString serverFailure;
    // A server that cannot be read does not stop the local list: remote stays empty and the
    // failure text is added under the count.
    ArchiveStore* server = ReadServer(*store, filter, &remote, &serverFailure);
    // The logger filter is applied here, to local and server recordings alike.
    const auto unmatched = [this](const RecordingInfo& r) { return !LoggerMatches(r.logger); };
    std::erase_if(all, unmatched);
    std::erase_if(remote, unmatched);
    // The first lookup gives a hash's id on the server (0 when there is no server or it lacks the
    // hash); the second tells whether the local store holds it.
    ArchivePlaces::Merged merged = ArchivePlaces::Merge(
        std::move(all), std::move(remote),
        [server](const QString& sha256) {
            RecordingInfo there;
            return server && server->FindBySha256(sha256, &there).Ok() ? there.id : qint64{0};
        },
        [store](const QString& sha256) {
            RecordingInfo here;
            return store->FindBySha256(sha256, &here).Ok();
        });
    recordings_ = std::move(merged.recordings);
    places_ = std::move(merged.places);
    for (size_t i = 0; i < recordings_.size(); ++i) {
        const ArchivePlaces::Kept kept = places_[i].kept;
        // A recording kept only on the server has its excursions read from the server's store.
        AddRecordingRow(kept == ArchivePlaces::Kept::Server ? *server : *store, recordings_[i], int(i), kept);
    }
    // The Kept column and the sync line show only while a lab server is set.
    list_->setColumnHidden(kKept, !session_.ArchiveServer());
    syncLine_->setVisible(session_.ArchiveServer().has_value());
    // A review filter is about recordings: the trail shows the entries of the listed ones then.
    QSet<QString> listed;
    for (const RecordingInfo& r : recordings_) listed.insert(r.sha256);
    // With the review filter at Any, the trail is not narrowed to the listed recordings.
    const bool byRecording = filter.review != RecordingFilter::Review::Any;
    for (AuditEntry& e : trail) {
        if (!LoggerMatches(e.logger)) continue;
        if (byRecording && !listed.contains(e.recordingSha256)) continue;
        AddAuditRow(e);
        entries_.push_back(std::move(e));
    }
    // Falls back to the first row when the previous recording is no longer listed.
    SelectSha256(current);
    UpdateButtons();
    // The last column is skipped because it stretches; each other column fits its contents but is
    // capped at 260 pixels, with the full text in the tooltip.
    for (QTreeWidget* tree : {list_, audit_})
        for (int c = 0; c + 1 < tree->columnCount(); ++c) {
            // A stored recording's facts make a long "new" value: its column stays narrow, the rest in the
            // tip.
            tree->resizeColumnToContents(c);
            tree->setColumnWidth(c, std::min(tree->columnWidth(c), 260));
        }
    QString said = Format(TextId::ArwCount, static_cast<long long>(recordings_.size()));
    // The server failure goes on its own line under the count.
    if (!serverFailure.isEmpty()) said += QLatin1Char('\n') + serverFailure;
    ShowOutcome(said);
}

void CArchiveDlg::AddRecordingRow(ArchiveStore& store, const RecordingInfo& r, int index,
                                  ArchivePlaces::Kept kept) {
    const ArchiveMarks::Excursions excursions = ExcursionsOf(store, r);
    const qint64 markAt = ArchiveMarks::MarkAt(r);
    // MarkAt is in milliseconds and is divided by 1000 for HistoryTexts::Time; 0 leaves the cell
    // empty.
    auto* item = new QTreeWidgetItem(
        list_, {r.logger.serial, r.logger.model, TimeText(r.firstTime), TimeText(r.lastTime),
                QString::number(r.recordCount), ArchiveMarks::ExcursionText(excursions),
                ArchivePlaces::KeptText(kept), Verdict(r), ArchiveMarks::MarkBy(r),
                markAt ? HistoryTexts::Time(markAt / 1000) : QString(), ArchiveMarks::MarkComment(r)});
    // The local id (none for the server's), and the place in recordings_.
    item->setData(0, Qt::UserRole, kept == ArchivePlaces::Kept::Server ? qint64{0} : r.id);
    // Read back by CurrentIndex and SelectSha256 to reach this row's entry in recordings_ and
    // places_.
    item->setData(0, Qt::UserRole + 1, index);
    // Every cell's tooltip is the summary first; the mark's columns then replace theirs.
    for (int c = 0; c < list_->columnCount(); ++c) item->setToolTip(c, r.summary.trimmed());
    // The mark's columns say it whole in their tip: who, when and the comment in one line.
    for (int c : {kMark, kMarkBy, kMarkAt, kComment}) item->setToolTip(c, ArchiveMarks::MarkText(r));
    item->setTextAlignment(kRecords, Qt::AlignRight | Qt::AlignVCenter);
    // Only recordings with known excursions are shown in red; Unknown and none keep the default
    // color.
    if (excursions.state == ArchiveMarks::Excursions::State::Some)
        item->setForeground(kExcursions, QColor(0xc0, 0x00, 0x00));
}

void CArchiveDlg::AddAuditRow(const AuditEntry& e) {
    // Only the model when there is no serial; the trim below drops the leading space when the
    // model is empty.
    const QString logger =
        e.logger.serial.isEmpty() ? e.logger.model : e.logger.model + QLatin1Char(' ') + e.logger.serial;
    // A review entry's old and new values are verdicts: shown in words like its action.
    const bool review = e.action == QLatin1String(AuditAction::RecordingReviewed);
    const QString oldValue = review ? ArchiveMarks::VerdictText(e.oldValue) : e.oldValue;
    const QString newValue = review ? ArchiveMarks::VerdictText(e.newValue) : e.newValue;
    auto* item = new QTreeWidgetItem(
        audit_, {HistoryTexts::Time(e.at / 1000), e.login + QLatin1Char('@') + e.host, logger.trimmed(),
                 ArchiveMarks::ActionText(e.action), oldValue, newValue, e.reason});
    // The action as the trail stores it (what zorva-cli prints and filters by) stays at hand.
    item->setToolTip(3, e.action);
    item->setData(3, Qt::UserRole, e.action);
    // Old, new and reason can be longer than the capped column width, so each tooltip holds the
    // whole text.
    for (int c = 4; c < 7; ++c) item->setToolTip(c, item->text(c));
}

ArchiveStatus CArchiveDlg::ReadTrail(ArchiveStore& store, const AuditFilter& filter,
                                     std::vector<AuditEntry>* out) {
    // The first pass matches the filter's text against what the store searches.
    ArchiveStatus status = store.Audit(filter, out);
    // The store searches the stored action; the pane shows its translated name, which finds it too.
    const QStringList named = ArchiveMarks::ActionsNamed(filter.text);
    for (const QString& action : named) {
        // Stops at the first failing query, and that status is returned.
        if (!status.Ok()) break;
        AuditFilter byName = filter;
        // The text matched the translated name, not the stored action, so only the action is kept
        // as the filter.
        byName.text.clear();
        byName.action = action;
        std::vector<AuditEntry> more;
        status = store.Audit(byName, &more);
        out->insert(out->end(), more.begin(), more.end());
    }
    // An entry found by both passes appears twice. Sorting by seq and dropping equal neighbours
    // keeps one of each: seq 7 found by text and by name is listed once. Without named actions,
    // the store's order stands.
    if (!named.isEmpty()) {
        std::sort(out->begin(), out->end(),
                  [](const AuditEntry& a, const AuditEntry& b) { return a.seq < b.seq; });
        out->erase(std::unique(out->begin(), out->end(),
                               [](const AuditEntry& a, const AuditEntry& b) { return a.seq == b.seq; }),
                   out->end());
    }
    return status;
}

ArchiveMarks::Excursions CArchiveDlg::ExcursionsOf(ArchiveStore& store, const RecordingInfo& r) {
    ArchiveMarks::Excursions excursions = ArchiveMarks::FromSummary(r.summary);
    // A known summary is final, and a deleted recording has no bytes left to read.
    if (excursions.state != ArchiveMarks::Excursions::State::Unknown || r.deleted) return excursions;
    // No summary to read (a file imported by zorva-cli): the bytes tell, once per recording.
    if (auto known = excursions_.constFind(r.sha256); known != excursions_.constEnd()) return *known;
    // A file archive's recording is read from its file, without a copy of its bytes in memory.
    QString file;
    // Failures are not cached, so the next reload tries again.
    if (!store.BytesFile(r.id, &file).Ok()) return excursions;  // asked again on the next reload
    // A non-empty path means the recording has its own file; otherwise its bytes come from the
    // store.
    if (!file.isEmpty()) {
        excursions = ArchiveMarks::FromRecordFile(file);
    } else {
        QByteArray bytes;
        if (!store.Bytes(r.id, &bytes).Ok()) return excursions;
        excursions = ArchiveMarks::FromRecordBytes(bytes);
    }
    // Cached by hash, so a recording is read at most once per window, across reloads.
    excursions_.insert(r.sha256, excursions);
    return excursions;
}

// A deleted recording keeps its row and marks; there is nothing to open, export, review or delete.
// Another workstation's recording is read from the server; its marks are that workstation's to set.
void CArchiveDlg::UpdateButtons() {
    // Open and Export need a live recording; Review and Delete also need it to be kept locally.
    const int index = CurrentIndex();
    const bool live = index >= 0 && !recordings_[size_t(index)].deleted;
    const bool here = live && places_[size_t(index)].kept != ArchivePlaces::Kept::Server;
    for (QPushButton* button : {open_, export_}) button->setEnabled(live);
    for (QPushButton* button : {reviewButton_, delete_}) button->setEnabled(here);
}

void CArchiveDlg::SelectRecording(qint64 id) {
    // Id 0 skips the search, and server-only rows store 0, so they are never found here; both
    // cases fall to the first row.
    for (int i = 0; id != 0 && i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return;
        }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

void CArchiveDlg::SelectSha256(const QString& sha256) {
    // An empty hash means nothing was chosen before, so the first row is selected.
    for (int i = 0; !sha256.isEmpty() && i < list_->topLevelItemCount(); ++i)
        if (recordings_[size_t(list_->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt())].sha256 == sha256) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return;
        }
    SelectRecording(0);
}

qint64 CArchiveDlg::CurrentRecording() const {
    const QTreeWidgetItem* item = list_->currentItem();
    // Server-only rows carry 0, so 0 means either no row or no local copy.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

int CArchiveDlg::CurrentIndex() const {
    const QTreeWidgetItem* item = list_->currentItem();
    const int index = item ? item->data(0, Qt::UserRole + 1).toInt() : -1;
    // The bounds check returns -1 for a row whose index no longer fits recordings_.
    return index >= 0 && size_t(index) < recordings_.size() ? index : -1;
}

bool CArchiveDlg::OpenCurrent() {
    qint64 id = 0;
    bool onServer = false;
    ArchiveStore* store = CurrentSource(&id, &onServer);
    if (!store) return false;
    QString stored;
    // BytesFile gives a path when the store keeps files; an empty path means the bytes are read
    // into memory.
    ArchiveStatus status = store->BytesFile(id, &stored);
    QByteArray bytes;
    if (status.Ok() && stored.isEmpty()) status = store->Bytes(id, &bytes);
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return false;
    }
    // The history window loads record files: the stored bytes become one, named after the recording.
    const QString path = openFolder_.filePath(
        (onServer ? QStringLiteral("server-recording-%1.jc") : QStringLiteral("recording-%1.jc")).arg(id));
    const bool written =
        openFolder_.isValid() && (stored.isEmpty() ? WriteWhole(path, bytes) : LinkOrCopy(stored, path));
    // Also fails when no openRecordFile was set, or when the history window refused the file.
    if (!written || !openRecordFile || !openRecordFile(path)) {
        ShowOutcome(Text(TextId::ArwOpenFailed));
        return false;
    }
    return true;
}

bool CArchiveDlg::ExportCurrent(const QString& path) {
    qint64 id = 0;
    bool onServer = false;
    ArchiveStore* store = CurrentSource(&id, &onServer);
    if (!store) return false;
    const ArchiveStatus status = store->ExportToFile(id, path);
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return false;
    }
    // The export is an entry of the trail that exported: a local one goes to the server too.
    if (!onServer) session_.ArchiveChanged();
    // Reload lists the new trail entry; the success text is shown after it, because Reload
    // replaces the outcome line.
    Reload();
    ShowOutcome(QString::fromStdString(FormatText(Tx(TextId::ArwExported), path.toUtf8().constData())));
    return true;
}

void CArchiveDlg::OnExport() {
    // Checked before the file dialog, so no path is asked for when nothing is chosen.
    if (CurrentIndex() < 0) {
        ShowOutcome(Text(TextId::ArwNoSelection));
        return;
    }
    const SaveFileChoice choice = RunSaveFileDialog(
        this, session_.Context(), FileDialogFilters(Text(TextId::ArwExportFilter)),
        [](const QString& chosen, int) {
            // The .jc suffix is added unless present in any case: "report" becomes "report.jc",
            // while "a.JC" is kept as it is.
            return QFileInfo(chosen).suffix().compare(QLatin1String("jc"), Qt::CaseInsensitive) == 0
                       ? chosen
                       : chosen + QStringLiteral(".jc");
        });
    if (!choice.path.isEmpty()) ExportCurrent(choice.path);
}

bool CArchiveDlg::VerifyArchive() {
    ArchiveStatus status;
    // Only the local archive is verified, never the server's.
    ArchiveStore* store = session_.Archive(&status);
    if (!store) {
        ShowOutcome(status.message);
        return false;
    }
    const VerifyReport report = store->Verify();
    if (!report.status.Ok()) {
        ShowOutcome(report.status.message);
        return false;
    }
    if (report.issues.empty()) {
        ShowOutcome(Format(TextId::ArwVerifyOk, report.recordings, report.entries));
        return true;
    }
    // A heading with the number of issues, then one line per issue; the result is false whenever
    // any issue was found.
    QStringList lines{Format(TextId::ArwVerifyIssues, static_cast<long long>(report.issues.size()))};
    for (const VerifyIssue& issue : report.issues) lines << issue.message;
    ShowOutcome(lines.join(QLatin1Char('\n')));
    return false;
}
