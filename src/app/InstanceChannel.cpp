#include "app/InstanceChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstddef>
#include <cstring>

#include "app/SingleInstanceLock.h"

namespace {
// A path is short; anything longer is not from one of our own starts.
constexpr qint64 kMaxMessage = 64 * 1024;
constexpr int kBacklog = 4;
}  // namespace

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent) {}

CInstanceChannel::~CInstanceChannel() = default;

bool CInstanceChannel::Listen(const CSingleInstanceLock& lock) {
    if (!lock.Held() || server_) return false;
    // The server closes what it is given: it gets its own descriptor of the same socket, so the
    // name stays held by the lock whatever the server does.
    const int fd = ::dup(lock.Handle());
    if (fd < 0) return false;
    if (::listen(fd, kBacklog) != 0) {
        ::close(fd);
        return false;
    }
    server_ = new QLocalServer(this);
    if (!server_->listen(fd)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &CInstanceChannel::Accept);
    return true;
}

void CInstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (socket->bytesAvailable() > kMaxMessage) socket->abort();
        });
        // The sender closes after writing: the whole message is there when the peer hangs up.
        connect(socket, &QLocalSocket::readChannelFinished, this, [this, socket] {
            const QByteArray message = socket->readAll();
            const QString path = QString::fromUtf8(message).trimmed();
            if (!path.isEmpty() && message.size() <= kMaxMessage) emit fileRequested(path);
        });
    }
}

bool CInstanceChannel::SendFile(const std::string& name, const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() + 1 > sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    const QByteArray message = QFileInfo(path).absoluteFilePath().toUtf8() + '\n';
    for (qsizetype done = 0; sent && done < message.size();) {
        const ssize_t n = ::send(fd, message.constData() + done, size_t(message.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            sent = false;
        else
            done += n;
    }
    ::close(fd);
    return sent;
}
