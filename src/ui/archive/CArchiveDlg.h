#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "store/ArchiveTypes.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/archive/ArchivePlaces.h"
#include "ui/archive/CArchiveAskDlg.h"
#include "ui/skin/PopDlgFrame.h"

class ArchiveStore;
class CArchiveSyncLine;
class LoggerSession;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The archive window: the stored recordings (logger, first and last time, records, excursions, review
// mark) and the audit trail, both under one set of filters (logger, date range, text, reviewed or
// not). Open hands a recording to the history window, Export writes its bytes as stored, Review marks
// it reviewed or approved with a comment, Delete drops its bytes for a reason, Import (the button, or
// .jc files dropped on the window) stores record files, Verify rechecks every hash and the audit
// chain. With a lab server set, the list holds the server's recordings too (column Kept says where
// each lives; another workstation's can be opened and exported from the server) and a line tells how
// the copy to the server stands. Modeless; window thread only (the session's archive lives there, and
// the window's own connection to the server).
class CArchiveDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    explicit CArchiveDlg(LoggerSession& session, QWidget* parent = nullptr);
    ~CArchiveDlg() override;

    // Loads a record file into the history window; true when it did. The main window sets it.
    std::function<bool(const QString& path)> openRecordFile;
    // The questions the buttons ask; the skinned dialogs by default, replaceable by tests. False on
    // cancel; an empty list of files is a cancel too.
    std::function<bool(const RecordingInfo&, ReviewAnswer*)> askReview;
    std::function<bool(const RecordingInfo&, QString* reason)> askDeleteReason;
    std::function<QStringList()> chooseImportFiles;

    // Reads the list and the trail anew under the current filters; a server that could not be read is
    // asked again.
    void Reload();
    // Acts on the chosen recording (the list's current row); false with the reason shown otherwise.
    bool OpenCurrent();
    bool ExportCurrent(const QString& path);
    bool ReviewCurrent();
    bool DeleteCurrent();
    // Imports each record file and lists what became of it; the number newly stored.
    int ImportFiles(const QStringList& paths);
    // Verifies the archive and shows the outcome; true when everything matched.
    bool VerifyArchive();

    // The local id of the list's current recording, or 0 (none chosen, or kept on the server only).
    qint64 CurrentRecording() const;
    const std::vector<RecordingInfo>& Recordings() const { return recordings_; }
    // Where each of Recordings() is kept.
    const std::vector<ArchivePlaces::Place>& Places() const { return places_; }
    const std::vector<AuditEntry>& Entries() const { return entries_; }

    QLineEdit* LoggerEdit() const { return logger_; }
    QLineEdit* TextEdit() const { return text_; }
    QCheckBox* DatesCheck() const { return dates_; }
    QDateEdit* FromDate() const { return from_; }
    QDateEdit* ToDate() const { return to_; }
    QComboBox* ReviewBox() const { return review_; }
    QTabWidget* Tabs() const { return tabs_; }
    QTreeWidget* RecordingList() const { return list_; }
    QTreeWidget* AuditList() const { return audit_; }
    QLabel* Outcome() const { return outcome_; }
    QLabel* SyncLine() const;
    QPushButton* ImportButton() const { return import_; }
    QPushButton* ReviewButton() const { return reviewButton_; }

    // The list's columns.
    enum Column {
        kSerial,
        kModel,
        kFirst,
        kLast,
        kRecords,
        kExcursions,
        kKept,
        kMark,
        kMarkBy,
        kMarkAt,
        kComment
    };

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnExport();
    void OnImport();
    // Reload without asking again a server that could not be read (the filters, as the user types).
    void Refilter();
    void AddRecordingRow(ArchiveStore& store, const RecordingInfo& r, int index, ArchivePlaces::Kept kept);
    // The server's recordings under filter (opened on first use), or null with *failure set; null and
    // no failure when no server is set. Counts what waits to be sent there too.
    ArchiveStore* ReadServer(ArchiveStore& local, const RecordingFilter& filter,
                             std::vector<RecordingInfo>* out, QString* failure);
    // The store holding the list's current recording and its id there, or null with the reason shown.
    ArchiveStore* CurrentSource(qint64* id, bool* onServer);
    // The index in Recordings() of the list's current row, or -1.
    int CurrentIndex() const;
    void AddAuditRow(const AuditEntry& e);
    // The trail under filter, plus the entries whose action's shown name holds the filter's text.
    ArchiveStatus ReadTrail(ArchiveStore& store, const AuditFilter& filter, std::vector<AuditEntry>* out);
    ArchiveMarks::Excursions ExcursionsOf(ArchiveStore& store, const RecordingInfo& r);
    // The store and the list's current recording, or null with the reason shown.
    ArchiveStore* CurrentStore(RecordingInfo* current);
    void SelectRecording(qint64 id);
    void SelectSha256(const QString& sha256);
    void UpdateButtons();
    void ShowOutcome(const QString& text);
    bool LoggerMatches(const LoggerIdentity& logger) const;

    LoggerSession& session_;
    QTemporaryDir openFolder_;  // recordings handed to the history window live here while the window does
    std::vector<RecordingInfo> recordings_;
    std::vector<ArchivePlaces::Place> places_;
    std::vector<AuditEntry> entries_;
    std::unique_ptr<ArchiveStore> server_;  // the window's connection to the lab server
    QString serverFailure_;                 // why the server could not be read; not asked again on a filter
    // Excursions worked out from a recording's bytes, by its hash: bytes under a hash never change.
    QHash<QString, ArchiveMarks::Excursions> excursions_;

    QWidget* body_ = nullptr;
    QLineEdit* logger_ = nullptr;
    QCheckBox* dates_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* review_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QTreeWidget* audit_ = nullptr;
    QLabel* outcome_ = nullptr;
    CArchiveSyncLine* syncLine_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* verify_ = nullptr;
    QPushButton* reviewButton_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* labServer_ = nullptr;
};
