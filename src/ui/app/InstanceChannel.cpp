#include "ui/app/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "ui/app/SingleInstanceLock.h"

namespace {
// A path and its NUL: anything longer is not from one of our own starts.
constexpr qsizetype kMaxMessage = PATH_MAX;
// While accept() fails for want of descriptors or memory, the listener rests this long.
constexpr int kAcceptPauseMs = 200;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool FromThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof(credentials) && credentials.uid == ::geteuid();
}

// Connected socket, or -1. Non-blocking: a listener whose queue is full answers EAGAIN at once.
int ConnectTo(const std::string& socketPath, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    if (errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        if (::poll(&wait, 1, MillisecondsLeft(deadline)) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

bool SendAll(int fd, const QByteArray& message, Clock::time_point deadline) {
    for (qsizetype done = 0; done < message.size();) {
        const ssize_t n = ::send(fd, message.constData() + done, size_t(message.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            if (::poll(&wait, 1, MillisecondsLeft(deadline)) == 1) continue;
        }
        return false;
    }
    return true;
}
}  // namespace

// One accepted peer of this user: its socket, the bytes of its message so far and its deadline.
class CInstanceChannel::Connection : public QObject {
public:
    Connection(int fd, CInstanceChannel* channel) : QObject(channel), fd_(fd) {
        notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, channel, [channel, this] { channel->Read(this); });
        auto* deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, channel, [channel, this] { channel->Finish(this, false); });
        deadline->start(kDeadlineMs);
    }
    ~Connection() override { Close(); }
    void Close() {
        if (fd_ < 0) return;
        notifier_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }
    QByteArray message;

private:
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
};

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent) {}

CInstanceChannel::~CInstanceChannel() {
    for (Connection* connection : connections_) connection->Close();
    if (notifier_) notifier_->setEnabled(false);
    if (listener_ >= 0) ::close(listener_);
}

bool CInstanceChannel::Listen(const CSingleInstanceLock& lock) {
    if (!lock.Held() || listener_ >= 0) return false;
    // A descriptor of our own: the lock's stays the lock's, whatever becomes of this object.
    listener_ = ::fcntl(lock.Handle(), F_DUPFD_CLOEXEC, 0);
    if (listener_ < 0) return false;
    notifier_ = new QSocketNotifier(qintptr(listener_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CInstanceChannel::Accept);
    return true;
}

void CInstanceChannel::Accept() {
    for (;;) {
        // At the limit the rest wait in the kernel's queue (later starts retry while it is full)
        // until a connection ends: none is lost, none costs memory here.
        if (OpenConnections() >= kMaxConnections) {
            notifier_->setEnabled(false);
            return;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the listener stays readable, so rest instead of spinning.
                notifier_->setEnabled(false);
                resting_ = true;
                QTimer::singleShot(kAcceptPauseMs, this, [this] {
                    resting_ = false;
                    notifier_->setEnabled(true);
                });
            }
            return;
        }
        // Another user's peer is refused unheard.
        if (!FromThisUser(fd)) {
            ::close(fd);
            continue;
        }
        connections_.push_back(new Connection(fd, this));
    }
}

void CInstanceChannel::Read(Connection* connection) {
    char chunk[512];
    for (;;) {
        const ssize_t n = ::recv(connection->Fd(), chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // Hung up (or failed) before the end of its message.
            Finish(connection, false);
            return;
        }
        const auto* end = static_cast<const char*>(std::memchr(chunk, '\0', size_t(n)));
        const qsizetype take = end ? end - chunk : n;
        if (connection->message.size() + take >= kMaxMessage) {
            Finish(connection, false);
            return;
        }
        connection->message.append(chunk, take);
        if (end) {
            Finish(connection, true);
            return;
        }
    }
}

void CInstanceChannel::Finish(Connection* connection, bool deliver) {
    const auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return;
    connections_.erase(found);
    if (!resting_) notifier_->setEnabled(true);
    const QByteArray message = connection->message;
    // Closed before the request runs: a request may open a modal dialog and its own event loop.
    connection->Close();
    connection->deleteLater();
    if (!deliver) return;
    if (message.isEmpty()) {
        emit frontRequested();
        return;
    }
    const QString path = QFile::decodeName(message);
    if (path.startsWith(QLatin1Char('/'))) emit fileRequested(path);
}

bool CInstanceChannel::SendFile(const std::string& name, const QString& path, int timeoutMs) {
    QByteArray message =
        path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (message.contains('\0') || message.size() >= kMaxMessage) return false;
    message.append('\0');
    const std::string socketPath = CSingleInstanceLock::SocketPath(name);
    if (socketPath.empty()) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = -1;
    // A program that holds the lock but is not listening yet (it has just started), or whose queue
    // is full, gets until the deadline; with nobody holding the lock there is nobody to wait for.
    while ((fd = ConnectTo(socketPath, deadline)) < 0) {
        if (!CSingleInstanceLock::IsHeld(name) || MillisecondsLeft(deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool sent = SendAll(fd, message, deadline);
    ::close(fd);
    return sent;
}
