#pragma once

#include <QString>

#include "ui/skin/PopDlgFrame.h"

class LoggerSession;
class QLabel;
class QLineEdit;

// The lab server the archive is copied to: its address (kept in the settings file without a password),
// a test of the connection, and none to stop copying. OK sets the session's server at once.
class CLabServerDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    explicit CLabServerDlg(LoggerSession& session, QWidget* parent = nullptr);

    QLineEdit* Address() const { return address_; }
    QLabel* Outcome() const { return outcome_; }
    // Opens the server archive at the address and says how it went; true when connected.
    bool TestConnection();

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Say(const QString& text, bool ok);

    LoggerSession& session_;
    QWidget* body_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* outcome_ = nullptr;
};
