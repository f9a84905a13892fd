/*
 * Asks the questions put before reviewing or deleting an archived recording. It names the
 * recording, then shows either the current mark with a verdict choice (review) or a note
 * (deletion), and takes a comment or a reason. AskReview and AskDeleteReason build the dialog, run
 * it modally and copy the answer out only when it is accepted. accept refuses to close a deletion
 * with an empty reason and shows the problem line instead. The body widget is laid into the
 * frame's content rectangle on every resize.
 */
#include "ui/archive/CArchiveAskDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/model/Texts.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/history/HistoryTexts.h"

namespace {

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// "Logger 21070415, first to last": which recording the question is about.
QString What(const RecordingInfo& r) {
    // Trimming means a missing model or serial leaves no stray space.
    const QString logger = (r.logger.model + QLatin1Char(' ') + r.logger.serial).trimmed();
    // A missing first or last time gives an empty string in the text.
    const QString first = r.firstTime ? HistoryTexts::Time(*r.firstTime) : QString();
    const QString last = r.lastTime ? HistoryTexts::Time(*r.lastTime) : QString();
    return QString::fromStdString(FormatText(Tx(TextId::ArwReviewWhat), logger.toUtf8().constData(),
                                             first.toUtf8().constData(), last.toUtf8().constData()));
}

}  // namespace

CArchiveAskDlg::CArchiveAskDlg(Kind kind, const RecordingInfo& recording, QWidget* parent)
    : CPopDlgFrame(Text(kind == Kind::Review ? TextId::ArwReviewTitle : TextId::ArwDeleteTitle), parent),
      kind_(kind) {
    setObjectName(kind == Kind::Review ? QStringLiteral("review") : QStringLiteral("delete"));
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* what = new QLabel(What(recording), body_);
    what->setWordWrap(true);
    layout->addWidget(what);
    if (kind == Kind::Review) {
        // The current mark, so that a second review knows what it replaces.
        layout->addWidget(new QLabel(ArchiveMarks::MarkText(recording), body_));
        auto* verdicts = new QHBoxLayout;
        reviewed_ = new QRadioButton(Text(TextId::ArwVerdictReviewed), body_);
        approved_ = new QRadioButton(Text(TextId::ArwVerdictApproved), body_);
        reviewed_->setObjectName(QStringLiteral("reviewed"));
        approved_->setObjectName(QStringLiteral("approved"));
        (recording.verdict == QLatin1String(ReviewVerdict::Approved) ? approved_ : reviewed_)
            ->setChecked(true);
        verdicts->addWidget(reviewed_);
        verdicts->addWidget(approved_);
        verdicts->addStretch(1);
        layout->addLayout(verdicts);
    } else {
        auto* note = new QLabel(Text(TextId::ArwDeleteNote), body_);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(
        new QLabel(Text(kind == Kind::Review ? TextId::ArwReviewComment : TextId::ArwDeleteReason), body_));
    text_ = new QLineEdit(body_);
    text_->setObjectName(QStringLiteral("text"));
    // The comment or reason is capped at 1000 characters.
    text_->setMaxLength(1000);
    layout->addWidget(text_);
    problem_ = new QLabel(body_);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    // The problem line stays hidden until accept finds the reason missing, yet its height is still
    // reserved below.
    problem_->hide();
    layout->addWidget(problem_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(Text(TextId::ArwOk), body_);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text(TextId::ArwCancel), body_);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* button : {ok, cancel}) {
        button->setMinimumWidth(80);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CArchiveAskDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // As high as the questions need, with room for the line that says what is missing.
    resize(440, 200);
    // The first resize lets the frame report its chrome: the outer height minus the content
    // height, plus 16 for the body's vertical margins (6 + 10). For example, a 200-pixel frame
    // with 160 pixels of content gives a chrome of 56.
    const int chrome = height() - ContentRect().height() + 16;
    // The hidden problem label adds nothing to the body's size hint, so its height plus 8 pixels
    // of spacing is added explicitly.
    resize(440, body_->sizeHint().height() + chrome + problem_->sizeHint().height() + 8);
    text_->setFocus();
}

void CArchiveAskDlg::resizeEvent(QResizeEvent* event) {
    CPopDlgFrame::resizeEvent(event);
    // The margins are 12 at each side, 6 at the top and 10 at the bottom; the vertical ones match
    // the 16 used for the chrome.
    body_->setGeometry(ContentRect().adjusted(12, 6, -12, -10));
}

void CArchiveAskDlg::accept() {
    // Reason trims the text, so a whitespace-only reason counts as empty. A review closes with any
    // comment, including none.
    if (kind_ == Kind::Delete && Reason().isEmpty()) {
        problem_->setText(QString::fromUtf8(Tx(TextId::ArchiveReasonRequired)));
        problem_->show();
        text_->setFocus();
        return;
    }
    CPopDlgFrame::accept();
}

ReviewAnswer CArchiveAskDlg::Review() const {
    // approved_ is null in a deletion dialog, so the verdict then reads as reviewed.
    const bool approved = approved_ && approved_->isChecked();
    return {QString::fromLatin1(approved ? ReviewVerdict::Approved : ReviewVerdict::Reviewed),
            text_->text().trimmed()};
}

QString CArchiveAskDlg::Reason() const {
    return text_->text().trimmed();
}

bool CArchiveAskDlg::AskReview(QWidget* parent, const RecordingInfo& recording, ReviewAnswer* answer) {
    CArchiveAskDlg dialog(Kind::Review, recording, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *answer = dialog.Review();
    return true;
}

bool CArchiveAskDlg::AskDeleteReason(QWidget* parent, const RecordingInfo& recording, QString* reason) {
    CArchiveAskDlg dialog(Kind::Delete, recording, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *reason = dialog.Reason();
    return true;
}
