#include "ui/app/HandOverReceiver.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "ui/app/InstanceChannel.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"

CHandOverReceiver::CHandOverReceiver(CInstanceChannel& channel, CPelnixDlg& window)
    : QObject(&window), window_(&window) {
    connect(&channel, &CInstanceChannel::frontRequested, this, &CHandOverReceiver::BringToFront);
    connect(&channel, &CInstanceChannel::fileRequested, this, [this](const QString& path) {
        BringToFront();
        Open(path);
    });
}

void CHandOverReceiver::BringToFront() {
    // A closing window dispatches events while it shuts down: it must not come back on screen.
    if (!window_ || !CPelnixApp::Running()) return;
    window_->BringToFront();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void CHandOverReceiver::Open(const QString& path) {
    if (!CPelnixApp::Running()) return;
    waiting_.append(path);
    LoadWaiting();
}

void CHandOverReceiver::LoadWaiting() {
    // A load may show a message box and run its event loop; the loop below carries on after it.
    if (loading_) return;
    loading_ = true;
    while (window_ && CPelnixApp::Running() && !waiting_.isEmpty()) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Watch(modal);
            break;
        }
        window_->OpenRecordFile(waiting_.takeFirst());
    }
    loading_ = false;
}

void CHandOverReceiver::LoadWaitingLater() {
    // When the dialog hides it may still count as modal, and exec() has not returned yet.
    QTimer::singleShot(0, this, &CHandOverReceiver::LoadWaiting);
}

void CHandOverReceiver::Watch(QWidget* modal) {
    if (watched_ == modal) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = modal;
    modal->installEventFilter(this);
    connect(modal, &QObject::destroyed, this, &CHandOverReceiver::LoadWaitingLater, Qt::UniqueConnection);
}

bool CHandOverReceiver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::Hide) LoadWaitingLater();
    return QObject::eventFilter(watched, event);
}
