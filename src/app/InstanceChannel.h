#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class CSingleInstanceLock;

// The running program's ear on its single-instance socket: a later start hands it a record file
// to open (one UTF-8 absolute path per connection). Window thread only.
class CInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit CInstanceChannel(QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // Starts accepting on the socket the lock holds; false when it cannot.
    bool Listen(const CSingleInstanceLock& lock);

    // From a second start: sends path to the instance holding the name. False when none answers.
    static bool SendFile(const std::string& name, const QString& path);

signals:
    // A later start asked to open this file.
    void fileRequested(const QString& path);

private:
    void Accept();

    QLocalServer* server_ = nullptr;
};
