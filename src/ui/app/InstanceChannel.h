#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QSocketNotifier;
class CSingleInstanceLock;

// The running program's ear on its single-instance socket. A later start of the same user sends
// one message per connection: an absolute path and a NUL byte, or the NUL byte alone to call the
// window to the front. A peer of another uid is dropped before a byte is read; a message longer
// than a path (PATH_MAX with its NUL) or not complete within kDeadlineMs is dropped; nothing waits
// for a peer, so a silent or flooding client cannot stall or grow the program. Window thread only.
class CInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit CInstanceChannel(QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // Starts accepting on the socket the lock holds; false when it cannot.
    bool Listen(const CSingleInstanceLock& lock);

    // From a later start: asks the running program of this user that holds the name to open path
    // (relative paths are taken from the current folder); an empty path asks it only to come to the
    // front. Waits up to timeoutMs for a program that holds the lock but is not listening yet.
    // False when no program took the message.
    static bool SendFile(const std::string& name, const QString& path, int timeoutMs = kSendTimeoutMs);

    // Connections accepted whose message is not complete yet.
    int OpenConnections() const { return static_cast<int>(connections_.size()); }

    static constexpr int kDeadlineMs = 2000;
    static constexpr int kMaxConnections = 8;
    static constexpr int kSendTimeoutMs = 3000;

signals:
    // A later start asked to open this file.
    void fileRequested(const QString& path);
    // A later start without a file: the running window comes to the front.
    void frontRequested();

private:
    class Connection;
    void Accept();
    void Read(Connection* connection);
    void Finish(Connection* connection, bool deliver);

    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool resting_ = false;  // accept() failed for want of resources: wait before the next try
    std::vector<Connection*> connections_;
};
