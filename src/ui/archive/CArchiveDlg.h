#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "store/ArchiveTypes.h"
#include "ui/skin/PopDlgFrame.h"

class LoggerSession;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The archive window: the stored recordings (logger, first and last time, records, review mark) and
// the audit trail, both under one set of filters (logger, date range, text, reviewed or not). Open
// hands a recording to the history window, Export writes its bytes as stored, Verify rechecks every
// hash and the audit chain. Modeless; window thread only (the session's archive lives there).
class CArchiveDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    explicit CArchiveDlg(LoggerSession& session, QWidget* parent = nullptr);

    // Loads a record file into the history window; true when it did. The main window sets it.
    std::function<bool(const QString& path)> openRecordFile;

    // Reads the list and the trail anew under the current filters.
    void Reload();
    // Acts on the chosen recording (the list's current row); false with the reason shown otherwise.
    bool OpenCurrent();
    bool ExportCurrent(const QString& path);
    // Verifies the archive and shows the outcome; true when everything matched.
    bool VerifyArchive();

    // The id of the list's current recording, or 0.
    qint64 CurrentRecording() const;
    const std::vector<RecordingInfo>& Recordings() const { return recordings_; }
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnExport();
    void ShowOutcome(const QString& text);
    bool LoggerMatches(const LoggerIdentity& logger) const;

    LoggerSession& session_;
    QTemporaryDir openFolder_;  // recordings handed to the history window live here while the window does
    std::vector<RecordingInfo> recordings_;
    std::vector<AuditEntry> entries_;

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
    QPushButton* open_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* verify_ = nullptr;
};
