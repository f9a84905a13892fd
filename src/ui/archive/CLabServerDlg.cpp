/*
 * Edits the address of the lab server the archive is copied to. The address field starts from the
 * session's current server. Test parses it and opens a temporary ArchiveStore to report the
 * outcome. OK parses it again, writes the address without its password to the settings, and only
 * then hands the parsed server to the session. Both paths use ParseServer and report through the
 * same outcome label.
 */
#include "ui/archive/CLabServerDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/model/Settings.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"

namespace {

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// The address as typed, parsed; false with the edition's message when it names no server.
bool ParseServer(const QString& text, ArchiveLocation* out, QString* message) {
    QString why;
    // Only a PostgreSQL location counts; any other kind that parses still gets the not-a-server
    // message.
    if (ArchiveLocation::Parse(text, out, &why) && out->kind == ArchiveLocation::Kind::PostgreSQL)
        return true;
    // The message echoes the address through WithoutPassword rather than as typed.
    const QByteArray shown = QString::fromStdString(WithoutPassword(text.toStdString())).toUtf8();
    *message = QString::fromStdString(FormatText(Tx(TextId::AsvNotServer), shown.constData()));
    return false;
}

}  // namespace

CLabServerDlg::CLabServerDlg(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(Text(TextId::AsvTitle), parent), session_(session) {
    setObjectName(QStringLiteral("archiveServer"));
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(Text(TextId::AsvAddress), body_);
    label->setWordWrap(true);
    layout->addWidget(label);
    address_ = new QLineEdit(body_);
    address_->setObjectName(QStringLiteral("address"));
    address_->setText(session_.ArchiveServer() ? session_.ArchiveServer()->Display() : QString());
    layout->addWidget(address_);
    auto* note = new QLabel(Text(TextId::AsvPasswordNote), body_);
    note->setWordWrap(true);
    layout->addWidget(note);
    outcome_ = new QLabel(body_);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    outcome_->hide();
    layout->addWidget(outcome_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* test = new QPushButton(Text(TextId::AsvTest), body_);
    test->setObjectName(QStringLiteral("test"));
    buttons->addWidget(test);
    buttons->addStretch(1);
    auto* ok = new QPushButton(Text(TextId::ArwOk), body_);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text(TextId::ArwCancel), body_);
    cancel->setObjectName(QStringLiteral("cancel"));
    // All three buttons get the same minimum width, but only OK and Cancel are added here, after
    // the stretch; Test was added before it and so sits alone on the left.
    for (QPushButton* button : {test, ok, cancel}) {
        button->setMinimumWidth(80);
        if (button != test) buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(test, &QPushButton::clicked, this, &CLabServerDlg::TestConnection);
    connect(ok, &QPushButton::clicked, this, &CLabServerDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 220);
    // The first resize only lets the frame measure its chrome, the height outside ContentRect; the
    // second sizes the dialog to the body's hint plus that chrome and a margin. Example: a
    // 220-high frame with a 180-high content rect gives a chrome of 56, and a body wanting 120
    // makes the height 120 + 56 + 40 = 216.
    const int chrome = height() - ContentRect().height() + 16;
    resize(520, body_->sizeHint().height() + chrome + 40);
    address_->setFocus();
}

void CLabServerDlg::resizeEvent(QResizeEvent* event) {
    CPopDlgFrame::resizeEvent(event);
    body_->setGeometry(ContentRect().adjusted(12, 6, -12, -10));
}

void CLabServerDlg::Say(const QString& text, bool ok) {
    outcome_->setStyleSheet(ok ? QStringLiteral("color: #006000;") : QStringLiteral("color: #c00000;"));
    outcome_->setText(text);
    outcome_->show();
}

bool CLabServerDlg::TestConnection() {
    ArchiveLocation server;
    QString message;
    if (!ParseServer(address_->text().trimmed(), &server, &message)) {
        Say(message, false);
        return false;
    }
    // The store lives only for this test and is destroyed on return; nothing from it reaches the
    // session.
    ArchiveStore store;
    const ArchiveStatus status = store.Open(server);
    if (!status.Ok()) {
        Say(status.message, false);
        return false;
    }
    const QByteArray shown = server.Display().toUtf8();
    Say(QString::fromStdString(FormatText(Tx(TextId::AsvConnected), shown.constData(), store.Version())),
        true);
    return true;
}

void CLabServerDlg::accept() {
    const QString text = address_->text().trimmed();
    std::optional<ArchiveLocation> server;
    // An empty address leaves server empty, so the session gets no server.
    if (!text.isEmpty()) {
        ArchiveLocation parsed;
        QString message;
        if (!ParseServer(text, &parsed, &message)) {
            Say(message, false);
            return;
        }
        server = parsed;
    }
    // A server that cannot be reached now is still kept: the copy waits until it can.
    DeviceContext& context = session_.Context();
    context.archiveServer = WithoutPassword(text.toStdString());
    // Settings are saved first; when that fails, the dialog stays open and the session keeps its
    // previous server.
    if (!SaveArchiveServer(context)) {
        Say(Text(TextId::AsvSaveFailed), false);
        return;
    }
    // The session gets the parsed location, password included, while the settings hold it without.
    session_.SetArchiveServer(server);
    CPopDlgFrame::accept();
}
