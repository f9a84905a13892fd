// One program per user: the lock, the hand-over channel between a later start and the running
// program, and what the running window does with a hand-over. Later starts and other users are
// real processes: this binary started again with "--child", as another uid through setpriv.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "AppFixture.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/app/HandOverReceiver.h"
#include "ui/app/InstanceChannel.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/SingleInstanceLock.h"

namespace {
constexpr uid_t kOtherUid = 65534;  // "nobody": a second user every Debian system has
const QString kOtherFallback = QStringLiteral("/tmp/zorva-record-65534");

int RawConnect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
}

bool SendRaw(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// True when the peer has closed the connection: end of stream or a reset.
bool HungUp(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// ---- The child side: what a later start or another user's program does. ----

// hold NAME: takes the lock, prints "held FOLDER" (or "elsewhere", "unavailable: PROBLEM"), then
// prints each hand-over ("open PATH", "front") until its standard input closes.
int HoldLock(int argc, char** argv, const char* name) {
    CSingleInstanceLock lock;
    if (!lock.Acquire(name)) {
        if (lock.HeldElsewhere())
            std::printf("elsewhere\n");
        else
            std::printf("unavailable: %s\n", lock.Problem().c_str());
        return 0;
    }
    std::printf("held %s\n", CSingleInstanceLock::UserFolder().c_str());
    std::fflush(stdout);
    QCoreApplication application(argc, argv);
    CInstanceChannel channel;
    if (!channel.Listen(lock)) return 3;
    QObject::connect(&channel, &CInstanceChannel::fileRequested, [](const QString& path) {
        std::printf("open %s\n", qPrintable(path));
        std::fflush(stdout);
    });
    QObject::connect(&channel, &CInstanceChannel::frontRequested, [] {
        std::printf("front\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char byte;
        if (::read(0, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}

int ChildMain(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "ping") {
        std::printf("pong\n");
        return 0;
    }
    // start [FILE]: exactly what the programs' main() does after fixing the edition.
    if (mode == "start") {
        SetEdition(Edition::Chinese);
        return CPelnixApp::Main(argc - 2, argv + 2);
    }
    if (mode == "hold" && argc > 3) return HoldLock(argc, argv, argv[3]);
    // connect SOCKET PATH: a hand-over written straight to a socket named by its path.
    if (mode == "connect" && argc > 4) {
        const int fd = RawConnect(argv[3]);
        if (fd < 0) {
            std::printf("refused: %s\n", std::strerror(errno));
            return 0;
        }
        const bool sent = SendRaw(fd, QByteArray(argv[4]) + '\0');
        ::close(fd);
        std::printf(sent ? "sent\n" : "refused: send failed\n");
        return 0;
    }
    return 2;
}

// ---- The test side. ----

// This binary started again as a child, as this user or (through setpriv) as another.
class Child {
public:
    Child(const QStringList& arguments, const QProcessEnvironment& environment, bool otherUser) {
        QStringList all;
        QString program = QCoreApplication::applicationFilePath();
        if (otherUser) {
            all << QStringLiteral("--reuid=%1").arg(kOtherUid) << QStringLiteral("--regid=%1").arg(kOtherUid)
                << QStringLiteral("--clear-groups") << program;
            program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        }
        all << QStringLiteral("--child") << arguments;
        process_.setProcessEnvironment(environment);
        process_.start(program, all);
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // The next line of output, waiting up to timeoutMs (the event loop runs meanwhile).
    QString Line(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && timer.elapsed() < timeoutMs) {
            if (process_.state() == QProcess::NotRunning && process_.bytesAvailable() == 0) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process_.waitForReadyRead(20);
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Closes its input (a holder then ends) and returns whatever it printed but was not read yet.
    QStringList Finish() {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
        QStringList lines;
        for (const QByteArray& line : process_.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) lines << QString::fromUtf8(line.trimmed());
        return lines;
    }
    int ExitCode() {
        process_.waitForFinished(10000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

QProcessEnvironment RuntimeEnvironment(const QString& runtimeFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (runtimeFolder.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

// The running program of a test: the lock of a name and the channel on its socket.
struct Holder {
    explicit Holder(const std::string& lockName) : name(lockName) {
        held = lock.Acquire(name) && channel.Listen(lock);
    }
    std::string name;
    CSingleInstanceLock lock;
    CInstanceChannel channel;
    bool held = false;
};
}  // namespace

class InstanceQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    std::unique_ptr<LoggerSession> session_;
    QTemporaryDir runtime_;
    QStringList loaded_;
    int names_ = 0;

    std::string FreshName() { return "instance-test-" + std::to_string(++names_); }

    // Another uid needs root to switch to, and has to be able to run this binary.
    bool OtherUserAvailable(QString* why) {
        if (::geteuid() != 0) {
            *why = QStringLiteral(
                       "running as another uid needs root (setpriv --reuid); this test runs as uid %1")
                       .arg(::geteuid());
            return false;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            *why = QStringLiteral("setpriv (util-linux) is not installed");
            return false;
        }
        Child ping({QStringLiteral("ping")}, RuntimeEnvironment(QString()), true);
        if (ping.Line() != QLatin1String("pong")) {
            *why = QStringLiteral("uid %1 cannot run this test binary (a build folder it cannot enter?)")
                       .arg(kOtherUid);
            return false;
        }
        return true;
    }

    // A runtime folder of the other user, as a login session would give it: its own, 0700.
    static bool MakeOtherUsersFolder(const QTemporaryDir& folder) {
        const QByteArray path = QFile::encodeName(folder.path());
        return ::chown(path.constData(), kOtherUid, kOtherUid) == 0 && ::chmod(path.constData(), 0700) == 0;
    }

    static void RemoveOtherFallback() {
        const QByteArray path = QFile::encodeName(kOtherFallback);
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) return;
        if (S_ISLNK(info.st_mode))
            ::unlink(path.constData());
        else
            QDir(kOtherFallback).removeRecursively();
    }

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        QVERIFY(runtime_.isValid());
        // This user's runtime folder for the whole test: the programs and starts of the test find
        // each other there, and never meet a real program of this user.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        CPelnixApp::SetRunning(true);  // as while the program runs: its window takes hand-overs
        QCOMPARE(QString::fromStdString(CSingleInstanceLock::UserFolder()),
                 runtime_.filePath(QStringLiteral("zorva-record")));
    }
    void init() {
        session_ = std::make_unique<LoggerSession>();
        SetEdition(Edition::Chinese);
        fixture_.ResetContext(*session_);
        loaded_.clear();
    }
    void cleanup() { session_.reset(); }

    // Where a user's lock lives, seen from the user's side: the runtime folder when it is the
    // user's own, else a folder in /tmp named by the uid; never a folder someone else controls.
    void userFolderIsPrivate_data() {
        QTest::addColumn<QString>("runtime");  // "own", "unset", "relative", "open", "file"
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("own runtime folder") << "own" << true;
        QTest::newRow("no runtime folder") << "unset" << false;
        QTest::newRow("relative runtime folder") << "relative" << false;
        QTest::newRow("runtime folder others can write") << "open" << false;
        QTest::newRow("runtime folder is a file") << "file" << false;
    }
    void userFolderIsPrivate() {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString value = folder.path();
        if (runtime == QLatin1String("open"))
            QVERIFY(::chmod(QFile::encodeName(value).constData(), 0777) == 0);
        if (runtime == QLatin1String("relative")) value = QStringLiteral("run/user");
        if (runtime == QLatin1String("file")) {
            value = folder.filePath(QStringLiteral("plain"));
            QFile(value).open(QIODevice::WriteOnly);
        }
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        if (runtime == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
        const QString fallback = QStringLiteral("/tmp/zorva-record-%1").arg(::geteuid());
        const bool hadFallback = QFileInfo::exists(fallback);
        std::string problem;
        const QString chosen = QString::fromStdString(CSingleInstanceLock::UserFolder(&problem));
        qputenv("XDG_RUNTIME_DIR", previous);

        QCOMPARE(chosen, inRuntime ? folder.filePath(QStringLiteral("zorva-record")) : fallback);
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(chosen).constData(), &info) == 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(int(info.st_mode & 0777), 0700);
        if (!hadFallback) QDir().rmdir(fallback);  // left as found: empty folders only
    }

    // The lock is a mutex of the user: a second holder is refused while the first lives, a
    // killed holder releases it, and the socket file it leaves behind does not block the next.
    void lockIsReleasedWhenItsHolderDies() {
        const std::string name = FreshName();
        Child holder({QStringLiteral("hold"), QString::fromStdString(name)},
                     RuntimeEnvironment(runtime_.path()), false);
        QVERIFY(holder.Line().startsWith(QLatin1String("held ")));
        QVERIFY(CSingleInstanceLock::IsHeld(name));
        CSingleInstanceLock second;
        QVERIFY(!second.Acquire(name));
        QVERIFY(second.HeldElsewhere());

        // The running program takes a later start's file and a bare call to the front.
        QVERIFY(CInstanceChannel::SendFile(name, QStringLiteral("/data/handed.jc")));
        QCOMPARE(holder.Line(), QStringLiteral("open /data/handed.jc"));
        QVERIFY(CInstanceChannel::SendFile(name, QString()));
        QCOMPARE(holder.Line(), QStringLiteral("front"));

        holder.Process().kill();
        QVERIFY(holder.Process().waitForFinished(5000));
        const QString socket = QString::fromStdString(CSingleInstanceLock::SocketPath(name));
        QVERIFY2(QFileInfo::exists(socket), "a killed holder leaves its socket file");
        QVERIFY(!CSingleInstanceLock::IsHeld(name));
        // Nobody to hand over to: a later start learns it at once.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!CInstanceChannel::SendFile(name, QStringLiteral("/data/handed.jc")));
        QVERIFY(timer.elapsed() < CInstanceChannel::kSendTimeoutMs / 2);

        Holder next(name);
        QVERIFY(next.held);
        QSignalSpy files(&next.channel, &CInstanceChannel::fileRequested);
        QVERIFY(CInstanceChannel::SendFile(name, QStringLiteral("/data/again.jc")));
        QTRY_COMPARE(files.count(), 1);
        QCOMPARE(files.at(0).at(0).toString(), QStringLiteral("/data/again.jc"));
        next.lock.Release();
        QVERIFY(!QFileInfo::exists(socket));
    }

    // A second user's start while the first user's program runs: it gets its own lock, wherever
    // its folder lies; where its only folder is not safely its own it gets no lock at all.
    void otherUserStartsWhileOneRuns_data() {
        QTest::addColumn<QString>("runtime");   // the other user's XDG_RUNTIME_DIR: "own", "unset", "first's"
        QTest::addColumn<QString>("fallback");  // what /tmp/zorva-record-65534 is beforehand
        QTest::addColumn<QString>("expected");  // "held" in "runtime" or "fallback", or "unavailable: <why>"
        QTest::newRow("own runtime folder") << "own"
                                            << ""
                                            << "held runtime";
        QTest::newRow("no runtime folder") << "unset"
                                           << ""
                                           << "held fallback";
        QTest::newRow("the first user's runtime folder") << "first's"
                                                         << ""
                                                         << "held fallback";
        QTest::newRow("fallback is a link") << "unset"
                                            << "link"
                                            << "unavailable: not a folder";
        QTest::newRow("fallback of another user") << "unset"
                                                  << "root's"
                                                  << "unavailable: belongs to another user";
        QTest::newRow("fallback others can enter") << "unset"
                                                   << "open"
                                                   << "unavailable: other users can enter it";
    }
    void otherUserStartsWhileOneRuns() {
        QString why;
        if (!OtherUserAvailable(&why)) QSKIP(qPrintable(why));
        QFETCH(QString, runtime);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        Holder first(CPelnixApp::kLockName);
        QVERIFY(first.held);
        QTemporaryDir otherRuntime;
        QVERIFY(otherRuntime.isValid());
        QVERIFY(MakeOtherUsersFolder(otherRuntime));
        RemoveOtherFallback();
        const QByteArray fallbackPath = QFile::encodeName(kOtherFallback);
        if (fallback == QLatin1String("link"))
            QVERIFY(::symlink(QFile::encodeName(otherRuntime.path()).constData(), fallbackPath.constData()) ==
                    0);
        if (fallback == QLatin1String("root's")) QVERIFY(::mkdir(fallbackPath.constData(), 0700) == 0);
        if (fallback == QLatin1String("open")) {
            QVERIFY(::mkdir(fallbackPath.constData(), 0755) == 0);
            QVERIFY(::chown(fallbackPath.constData(), kOtherUid, kOtherUid) == 0);
        }

        const QString value = runtime == QLatin1String("own")       ? otherRuntime.path()
                              : runtime == QLatin1String("first's") ? runtime_.path()
                                                                    : QString();
        Child other({QStringLiteral("hold"), QString::fromLatin1(CPelnixApp::kLockName)},
                    RuntimeEnvironment(value), true);
        const QString line = other.Line();
        other.Finish();
        RemoveOtherFallback();
        if (expected.startsWith(QLatin1String("held"))) {
            const QString folder = expected.endsWith(QLatin1String("runtime"))
                                       ? otherRuntime.filePath(QStringLiteral("zorva-record"))
                                       : kOtherFallback;
            QCOMPARE(line, QStringLiteral("held ") + folder);
        } else {
            QVERIFY2(line.startsWith(QLatin1String("unavailable: ")) && line.endsWith(expected.mid(13)),
                     qPrintable(line));
        }
        // The first user's program still holds its own lock and socket.
        QVERIFY(CSingleInstanceLock::IsHeld(CPelnixApp::kLockName));
        QVERIFY(QFileInfo::exists(
            QString::fromStdString(CSingleInstanceLock::SocketPath(CPelnixApp::kLockName))));
    }

    // Nobody else can make a user's program open a file: another user cannot reach the socket,
    // and a peer that can (root passes any folder's permissions) is refused by its uid, unheard.
    void foreignUidIsRefused() {
        QString why;
        if (!OtherUserAvailable(&why)) QSKIP(qPrintable(why));
        // The other user runs the program; this uid (root) connects to its socket.
        QTemporaryDir otherRuntime;
        QVERIFY(otherRuntime.isValid());
        QVERIFY(MakeOtherUsersFolder(otherRuntime));
        const QProcessEnvironment otherEnvironment = RuntimeEnvironment(otherRuntime.path());
        Child program({QStringLiteral("hold"), QString::fromLatin1(CPelnixApp::kLockName)}, otherEnvironment,
                      true);
        QVERIFY(program.Line().startsWith(QLatin1String("held ")));
        const std::string socket =
            otherRuntime.filePath(QStringLiteral("zorva-record/Pelnix.socket")).toStdString();
        const int fd = RawConnect(socket);
        QVERIFY(fd >= 0);
        SendRaw(fd, QByteArrayLiteral("/tmp/from-root.jc") + '\0');
        QTRY_VERIFY(HungUp(fd));
        ::close(fd);
        // Its own later start is still heard, and is the only request the program saw.
        Child later({QStringLiteral("start"), QStringLiteral("/tmp/from-owner.jc")}, otherEnvironment, true);
        QCOMPARE(later.ExitCode(), 0);
        QCOMPARE(program.Line(), QStringLiteral("open /tmp/from-owner.jc"));
        QCOMPARE(program.Finish(), QStringList());

        // This uid runs the program; the other user aims at its socket.
        Holder first(CPelnixApp::kLockName);
        QVERIFY(first.held);
        QSignalSpy files(&first.channel, &CInstanceChannel::fileRequested);
        QSignalSpy fronts(&first.channel, &CInstanceChannel::frontRequested);
        Child intruder(
            {QStringLiteral("connect"), QString::fromStdString(CSingleInstanceLock::SocketPath(first.name)),
             QStringLiteral("/tmp/from-intruder.jc")},
            otherEnvironment, true);
        QVERIFY2(intruder.Line().startsWith(QLatin1String("refused")), "the other user reached the socket");
        QTest::qWait(300);
        QCOMPARE(files.count(), 0);
        QCOMPARE(fronts.count(), 0);
    }

    // Clients that say nothing, or far too much, cost the program neither time nor memory: a
    // proper hand-over right behind them is taken at once; they are dropped.
    void silentAndFloodingClientsDoNotStall() {
        Holder running(FreshName());
        QVERIFY(running.held);
        QSignalSpy files(&running.channel, &CInstanceChannel::fileRequested);
        const std::string socket = CSingleInstanceLock::SocketPath(running.name);
        int silent[3];
        for (int& fd : silent) {
            fd = RawConnect(socket);
            QVERIFY(fd >= 0);
        }
        std::atomic<bool> floodConnected{false}, floodDone{false};
        std::size_t floodSent = 0;
        int floodError = 0;
        std::thread flood([&] {
            const int fd = RawConnect(socket);
            timeval limit{10, 0};  // a channel that never drops it must not hang the test
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            floodConnected = true;
            const QByteArray megabyte(1 << 20, 'a');
            while (fd >= 0 && floodSent < std::size_t(megabyte.size())) {
                const ssize_t n =
                    ::send(fd, megabyte.constData() + floodSent, megabyte.size() - floodSent, MSG_NOSIGNAL);
                if (n <= 0) {
                    floodError = errno;
                    break;
                }
                floodSent += std::size_t(n);
            }
            if (fd >= 0) ::close(fd);
            floodDone = true;
        });
        while (!floodConnected) std::this_thread::yield();

        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/after.jc")));
        QTRY_COMPARE(files.count(), 1);
        QCOMPARE(files.at(0).at(0).toString(), QStringLiteral("/data/after.jc"));
        // Taken while the silent clients still hold their connections: it did not wait them out.
        for (int fd : silent) QVERIFY2(!HungUp(fd), "the silent clients are still within their time");

        QTRY_VERIFY(floodDone.load());
        flood.join();
        QVERIFY2(floodSent < (1u << 20), "the channel took the whole megabyte");
        QVERIFY(floodError == EPIPE || floodError == ECONNRESET);
        QTRY_VERIFY_WITH_TIMEOUT(HungUp(silent[0]) && HungUp(silent[1]) && HungUp(silent[2]),
                                 2 * CInstanceChannel::kDeadlineMs);
        for (int fd : silent) ::close(fd);
        QTRY_COMPARE(running.channel.OpenConnections(), 0);
        QCOMPARE(files.count(), 1);
    }

    // More silent clients than the program listens to at once: it never holds more than its
    // limit, and a proper hand-over behind them waits for their time to run out, not lost.
    void crowdOfSilentClientsDelaysButLosesNothing() {
        Holder running(FreshName());
        QVERIFY(running.held);
        QSignalSpy files(&running.channel, &CInstanceChannel::fileRequested);
        const std::string socket = CSingleInstanceLock::SocketPath(running.name);
        std::vector<int> crowd;
        for (int i = 0; i < CInstanceChannel::kMaxConnections + 4; ++i) {
            crowd.push_back(RawConnect(socket));
            QVERIFY(crowd.back() >= 0);
        }
        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/behind.jc")));
        QElapsedTimer timer;
        timer.start();
        while (files.isEmpty() && timer.elapsed() < 3 * CInstanceChannel::kDeadlineMs) {
            QTest::qWait(20);
            QVERIFY(running.channel.OpenConnections() <= CInstanceChannel::kMaxConnections);
        }
        QCOMPARE(files.count(), 1);
        QCOMPARE(files.at(0).at(0).toString(), QStringLiteral("/data/behind.jc"));
        for (int fd : crowd) ::close(fd);
    }

    // What a later start of ours never sends is dropped, and the next proper request is taken.
    void malformedMessagesAreDropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangUp");  // the client closes after writing
        QTest::newRow("path longer than PATH_MAX") << '/' + QByteArray(PATH_MAX, 'a') + '\0' << false;
        QTest::newRow("relative path") << QByteArray("a.jc", 5) << false;
        QTest::newRow("no end before hang-up") << QByteArray("/data/cut.jc") << true;
        QTest::newRow("nothing before hang-up") << QByteArray() << true;
    }
    void malformedMessagesAreDropped() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangUp);
        Holder running(FreshName());
        QVERIFY(running.held);
        QSignalSpy files(&running.channel, &CInstanceChannel::fileRequested);
        QSignalSpy fronts(&running.channel, &CInstanceChannel::frontRequested);
        const int fd = RawConnect(CSingleInstanceLock::SocketPath(running.name));
        QVERIFY(fd >= 0);
        QVERIFY(SendRaw(fd, bytes));
        if (hangUp) ::shutdown(fd, SHUT_WR);
        QTRY_COMPARE(running.channel.OpenConnections(), 0);
        QTRY_VERIFY(HungUp(fd));
        ::close(fd);
        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/proper.jc")));
        QTRY_COMPARE(files.count(), 1);
        QCOMPARE(files.at(0).at(0).toString(), QStringLiteral("/data/proper.jc"));
        QCOMPARE(fronts.count(), 0);
    }

    // A second start is a real start of the program: with nothing to open it brings the running
    // window to the front, restored from the task bar, and exits 0; with a file it hands it over.
    void secondStartBringsTheWindowToTheFront() {
        Holder running(CPelnixApp::kLockName);
        QVERIFY(running.held);
        CPelnixDlg window(*session_);
        window.loadRecordFile = [this](const QString& path) {
            loaded_ << path;
            return true;
        };
        new CHandOverReceiver(running.channel, window);
        window.show();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());

        Child second({QStringLiteral("start")}, RuntimeEnvironment(runtime_.path()), false);
        QCOMPARE(second.ExitCode(), 0);
        QTRY_VERIFY(!window.isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
        QVERIFY(loaded_.isEmpty());
        QVERIFY(!window.historyFileLoaded);

        // A relative name is the later start's, taken from its own folder.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Child withFile({QStringLiteral("start"), QStringLiteral("handed.jc")},
                       RuntimeEnvironment(runtime_.path()), false);
        QCOMPARE(withFile.ExitCode(), 0);
        QTRY_COMPARE(loaded_, QStringList{QDir::current().absoluteFilePath(QStringLiteral("handed.jc"))});
        QVERIFY(window.historyFileLoaded);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));

        // The program went away: the start that would have handed over says so.
        running.lock.Release();
        QCOMPARE(CPelnixApp::HandOver(QStringList{QStringLiteral("zorva-record")}), CPelnixApp::kNoAnswer);
    }

    // The window shuts down dispatching events: a hand-over then neither shows it again nor loads.
    void handOverWhileClosingIsIgnored() {
        Holder running(CPelnixApp::kLockName);
        QVERIFY(running.held);
        CPelnixDlg window(*session_);
        window.loadRecordFile = [this](const QString& path) {
            loaded_ << path;
            return true;
        };
        new CHandOverReceiver(running.channel, window);
        window.show();
        window.hide();
        CPelnixApp::SetRunning(false);
        QSignalSpy fronts(&running.channel, &CInstanceChannel::frontRequested);
        QSignalSpy files(&running.channel, &CInstanceChannel::fileRequested);
        QVERIFY(CInstanceChannel::SendFile(running.name, QString()));
        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/late.jc")));
        QTRY_COMPARE(fronts.count() + files.count(), 2);
        QTest::qWait(50);
        CPelnixApp::SetRunning(true);
        QVERIFY(!window.isVisible());
        QCOMPARE(loaded_, QStringList());
    }

    // A file handed over while a modal dialog is open loads only when the last modal dialog has
    // closed, every waiting file in the order it came; the window and the dialog come forward.
    void handedFileWaitsForTheModalDialog() {
        Holder running(CPelnixApp::kLockName);
        QVERIFY(running.held);
        CPelnixDlg window(*session_);
        window.loadRecordFile = [this](const QString& path) {
            loaded_ << path;
            return true;
        };
        auto* receiver = new CHandOverReceiver(running.channel, window);
        window.show();
        QDialog wizard(&window);
        wizard.setModal(true);
        wizard.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(&wizard));

        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/first.jc")));
        QTRY_COMPARE(receiver->Waiting().size(), 1);
        QVERIFY(CInstanceChannel::SendFile(running.name, QStringLiteral("/data/second.jc")));
        QTRY_COMPARE(receiver->Waiting().size(), 2);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&wizard));
        // A message box on top of the wizard, closed: the wizard is still open.
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok,
                        &wizard);
        box.setModal(true);
        box.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(&box));
        box.accept();
        QTest::qWait(100);
        QCOMPARE(loaded_, QStringList());
        QVERIFY(!window.historyFileLoaded);

        wizard.accept();
        QTRY_COMPARE(loaded_,
                     (QStringList{QStringLiteral("/data/first.jc"), QStringLiteral("/data/second.jc")}));
        QVERIFY(receiver->Waiting().isEmpty());
        QVERIFY(window.historyFileLoaded);

        // A dialog run with exec(), as the print dialog and message boxes are: the file loads after
        // exec() has returned, not inside its loop.
        loaded_.clear();
        QDialog print(&window);
        bool loadedWhileOpen = true;
        QTimer::singleShot(
            0, [&] { CInstanceChannel::SendFile(running.name, QStringLiteral("/data/third.jc")); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (receiver->Waiting().size() != 1) return;
            loadedWhileOpen = !loaded_.isEmpty();
            print.accept();
        });
        poll.start(20);
        print.exec();
        poll.stop();
        QVERIFY(!loadedWhileOpen);
        QTRY_COMPARE(loaded_, QStringList{QStringLiteral("/data/third.jc")});
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return ChildMain(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    InstanceQtTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "InstanceQtTest.moc"
