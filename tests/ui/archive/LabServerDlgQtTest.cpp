// The lab server dialog: the address is kept without its password, a test names what is wrong, and
// OK sets the session's server (or none).
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/model/Edition.h"
#include "core/model/ProgramPaths.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/PgServer.h"
#include "ui/archive/CLabServerDlg.h"

class LabServerDlgQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void AnAddressIsKeptWithoutItsPassword();
    void TheTestSaysWhatIsWrongOrThatItConnected();
    void AnEmptyAddressStopsCopyingAndANonServerOneIsRefused();

private:
    std::unique_ptr<PgServer> server_;
    QString why_;
    QTemporaryDir dir_;
    std::unique_ptr<LoggerSession> session_;
};

void LabServerDlgQtTest::initTestCase() {
    SetEdition(Edition::English);
    server_ = std::make_unique<PgServer>();
    std::string why;
    if (!server_->Start(&why)) {
        why_ = QString::fromStdString(why);
        server_.reset();
    } else {
        QVERIFY(server_->CreateDatabase("lab"));
    }
}

void LabServerDlgQtTest::init() {
    session_ = std::make_unique<LoggerSession>();
    session_->Context().programDirectory = dir_.path().toStdString() + "/";
    session_->Context().settingsDirectory = dir_.path().toStdString() + "/";
    session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(dir_.filePath("archive.sqlite")));
}

void LabServerDlgQtTest::cleanup() {
    session_.reset();
}

void LabServerDlgQtTest::AnAddressIsKeptWithoutItsPassword() {
    CLabServerDlg dialog(*session_);
    dialog.Address()->setText(QStringLiteral("postgresql://lab:s3cret@db.lab.invalid/zorva?sslmode=require"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The session keeps the password for this run; the file never sees it.
    QVERIFY(session_->ArchiveServer());
    QCOMPARE(session_->ArchiveServer()->password, QStringLiteral("s3cret"));
    QFile file(dir_.filePath(kSettingsFileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(!content.contains("s3cret"), content.constData());
    QVERIFY2(content.contains("Archive_Server=postgresql://lab@db.lab.invalid/zorva?sslmode=require"),
             content.constData());
    // The next start reads it back.
    LoggerSession next;
    next.Context().settingsDirectory = session_->Context().settingsDirectory;
    DeviceContext& context = next.Context();
    LoadSettings(dir_.filePath(kSettingsFileName).toStdString(), context);
    QCOMPARE(QString::fromStdString(context.archiveServer),
             QStringLiteral("postgresql://lab@db.lab.invalid/zorva?sslmode=require"));
}

void LabServerDlgQtTest::TheTestSaysWhatIsWrongOrThatItConnected() {
    if (!server_) QSKIP(qPrintable(why_));
    CLabServerDlg dialog(*session_);
    dialog.Address()->setText(QString::fromStdString(server_->Url("missing")));
    QVERIFY(!dialog.TestConnection());
    QVERIFY2(dialog.Outcome()->text().contains(QStringLiteral("no database")),
             qPrintable(dialog.Outcome()->text()));
    dialog.Address()->setText(QString::fromStdString(server_->Url("lab")));
    QVERIFY(dialog.TestConnection());
    QVERIFY2(dialog.Outcome()->text().startsWith(QStringLiteral("Connected: ")),
             qPrintable(dialog.Outcome()->text()));
}

void LabServerDlgQtTest::AnEmptyAddressStopsCopyingAndANonServerOneIsRefused() {
    ArchiveLocation before;
    QVERIFY(ArchiveLocation::Parse(QStringLiteral("postgresql://lab@/zorva?host=/nonexistent"), &before));
    session_->SetArchiveServer(before);
    CLabServerDlg refuse(*session_);
    refuse.Address()->setText(QStringLiteral("/tmp/archive.sqlite"));
    refuse.accept();
    QVERIFY(refuse.result() != int(QDialog::Accepted));
    QVERIFY(refuse.Outcome()->text().startsWith(QStringLiteral("Not a server address")));
    CLabServerDlg none(*session_);
    none.Address()->clear();
    none.accept();
    QCOMPARE(none.result(), int(QDialog::Accepted));
    QVERIFY(!session_->ArchiveServer());
}

QTEST_MAIN(LabServerDlgQtTest)
#include "LabServerDlgQtTest.moc"
