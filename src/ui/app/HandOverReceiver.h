#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class CInstanceChannel;
class CPelnixDlg;
class QWidget;

// Carries out on the main window what later starts hand over. The window comes to the front at
// once; a file never loads under a modal dialog (wizard, message box, print or file dialog): it
// waits until the last modal dialog has closed. Files handed over meanwhile all load, in the order
// they came, so each gets its own load and its own message when it fails. Once the window has
// started closing, requests are ignored. Window thread only.
class CHandOverReceiver : public QObject {
    Q_OBJECT
public:
    CHandOverReceiver(CInstanceChannel& channel, CPelnixDlg& window);

    // Restores the window when minimised, raises and activates it; a modal dialog on top of it is
    // raised with it, as that is what the user has to finish first.
    void BringToFront();
    // Loads the file now, or once no modal dialog is open.
    void Open(const QString& path);
    // Files waiting for a modal dialog to close.
    const QStringList& Waiting() const { return waiting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadWaiting();
    void LoadWaitingLater();
    void Watch(QWidget* modal);

    QPointer<CPelnixDlg> window_;
    QStringList waiting_;
    QPointer<QWidget> watched_;
    bool loading_ = false;
};
