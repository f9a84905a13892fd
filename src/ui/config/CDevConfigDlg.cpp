/*
 * Drives the four-page configuration wizard. The constructor sizes the dialog to its texts, stacks
 * the four step pages in one rectangle and loads them all from a single WizardPages set derived
 * from the working copy; Previous and Next only change which page is visible. Finish gathers every
 * page back into that set, validates it into a write plan and hands the plan to the worker while a
 * timer cycles the status text. The worker's finished signal ends the write: it is recorded with
 * the session, and the dialog then closes or shows why the write failed.
 */
#include "ui/config/CDevConfigDlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <ctime>

#include "core/model/DeviceContext.h"
#include "session/CConfigWriteWorker.h"
#include "session/LoggerSession.h"
#include "ui/config/CStep1Dlg.h"
#include "ui/config/CStep2Dlg.h"
#include "ui/config/CStep3Dlg.h"
#include "ui/config/CStep4Dlg.h"
#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "ui/skin/ShowMessage.h"

namespace {
constexpr int kLastPage = 4;
constexpr int kProgressMs = 500;
constexpr int kButtonWidth = 66;
const QSize kPageSize(317, 219);

// The width a push button needs to show the widest of texts in full in the dialog's font and style:
// the text, the style's margin and frame, and the default button's indicator.
int ButtonWidthFor(const QWidget* dialog, const QStringList& texts) {
    const QStyle* style = dialog->style();
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, dialog->fontMetrics().size(Qt::TextShowMnemonic, text).width());
    // Example: a widest text of 40 pixels with margin 6, frame 2 and indicator 0 gives 40 + 6 + 4
    // + 0 + 8 = 58, so the 66-pixel floor applies.
    return widest + style->pixelMetric(QStyle::PM_ButtonMargin) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) +
           2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator) + 8;
}

int TextWidthFor(const QWidget* dialog, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts) widest = qMax(widest, dialog->fontMetrics().horizontalAdvance(text));
    return widest;
}
}  // namespace

CDevConfigDlg::CDevConfigDlg(LoggerSession& session, const DeviceParameters& parameters, QWidget* parent)
    : CPopDlgFrame(CfgText(TextId::CfgWizardCaption), parent),
      session_(session),
      working_(parameters),
      before_(parameters) {
    UseDialogFont(this);
    resize(DluX(187), DluY(188));
    // The buttons as wide as their longest texts need in this edition and font (at least 66 pixels),
    // the status text beside them; the dialog widens when a large font needs more.
    const int buttonWidth =
        qMax(kButtonWidth, ButtonWidthFor(this, {CfgText(TextId::CfgPrevious), CfgText(TextId::CfgNext),
                                                 CfgText(TextId::CfgFinish), CfgText(TextId::CfgCancel)}));
    const int statusWidth = TextWidthFor(this, {CfgText(TextId::CfgStatusInitial)}) + 4;
    // The status text starts 8 pixels in, followed by three buttons; 12 covers the 4- and 8-pixel
    // gaps between them and 7 the right margin. With 66-pixel buttons and a 100-pixel status this
    // is 8 + 100 + 198 + 12 + 7 = 325 pixels.
    const int rowWidth = 8 + statusWidth + 3 * buttonWidth + 12 + 7;
    if (rowWidth > ContentRect().width()) resize(width() + rowWidth - ContentRect().width(), height());
    const QRect area = ContentRect();
    // The pages sit below the title strip, 5 pixels in from the left.
    const QPoint pageAt(area.left() + 5, qMax(area.top(), 26));

    step1_ = new CStep1Dlg(this);
    step2_ = new CStep2Dlg(this);
    step3_ = new CStep3Dlg(this);
    step4_ = new CStep4Dlg(working_.Capacity(), this);
    // All four pages share one rectangle; ShowCurrentPage decides which one is seen.
    for (QWidget* page : std::initializer_list<QWidget*>{step1_, step2_, step3_, step4_})
        page->setGeometry(QRect(pageAt, kPageSize));

    const int lineY = pageAt.y() + kPageSize.height() + 4;
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    const int right = area.right() - 6;
    line->setGeometry(area.left() + 5, lineY, right - area.left() - 5, 2);

    const int buttonsY = lineY + 10;
    status_ = new QLabel(CfgText(TextId::CfgStatusInitial), this);
    status_->setObjectName(QStringLiteral("1041"));
    previous_ = new QPushButton(CfgText(TextId::CfgPrevious), this);
    previous_->setObjectName(QStringLiteral("1038"));
    next_ = new QPushButton(CfgText(TextId::CfgNext), this);
    next_->setObjectName(QStringLiteral("1039"));
    auto* cancel = new QPushButton(CfgText(TextId::CfgCancel), this);
    cancel->setObjectName(QStringLiteral("1008"));
    // Enter always means Next (Finish on page 4): no other button takes the default when focused.
    previous_->setAutoDefault(false);
    cancel->setAutoDefault(false);
    next_->setDefault(true);
    cancel->setGeometry(right - buttonWidth, buttonsY, buttonWidth, 26);
    next_->setGeometry(right - buttonWidth * 2 - 8, buttonsY, buttonWidth, 26);
    previous_->setGeometry(right - buttonWidth * 3 - 12, buttonsY, buttonWidth, 26);
    status_->setGeometry(area.left() + 8, buttonsY, previous_->x() - area.left() - 8, 26);
    connect(previous_, &QPushButton::clicked, this, &CDevConfigDlg::OnPrevious);
    connect(next_, &QPushButton::clicked, this, &CDevConfigDlg::OnNext);
    connect(cancel, &QPushButton::clicked, this, &CDevConfigDlg::reject);

    progress_ = new QTimer(this);
    progress_->setInterval(kProgressMs);
    connect(progress_, &QTimer::timeout, this, &CDevConfigDlg::OnProgressTick);
    worker_ = new CConfigWriteWorker(this);
    connect(worker_, &CConfigWriteWorker::finished, this, &CDevConfigDlg::OnWriteDone);

    // Every page reads its fields from the same pages_ set, built from the working copy and the
    // current time, so the pages can only load after it exists.
    pages_ = PagesFromWorkingCopy(working_, WizardTime::FromEpoch(std::time(nullptr)));
    step1_->Load(pages_);
    step2_->Load(pages_);
    step3_->Load(pages_);
    step4_->Load(pages_);
    page_ = 1;
    ShowCurrentPage();
    status_->clear();
    previous_->setEnabled(false);
}

void CDevConfigDlg::ShowCurrentPage() {
    step1_->setVisible(page_ == 1);
    step2_->setVisible(page_ == 2);
    step3_->setVisible(page_ == 3);
    step4_->setVisible(page_ == 4);
}

void CDevConfigDlg::KeepFocusOnNext() {
    // The page that goes away may hold the focus; Qt would hand it to the next button in the chain,
    // Previous, which Enter would then press. Next takes it, so that Enter goes on.
    next_->setFocus();
}

void CDevConfigDlg::OnPrevious() {
    if (page_ <= 1) return;
    --page_;
    next_->setText(CfgText(TextId::CfgNext));
    if (page_ == 1) previous_->setEnabled(false);
    KeepFocusOnNext();
    ShowCurrentPage();
}

void CDevConfigDlg::OnNext() {
    // On the last page Next acts as Finish, so page_ never passes kLastPage.
    if (page_ >= kLastPage) {
        Finish();
        return;
    }
    previous_->setEnabled(true);
    ++page_;
    if (page_ == kLastPage) next_->setText(CfgText(TextId::CfgFinish));
    KeepFocusOnNext();
    ShowCurrentPage();
}

void CDevConfigDlg::Finish() {
    if (writing_) return;
    step1_->Store(pages_);
    step2_->Store(pages_);
    step3_->Store(pages_);
    step4_->Store(pages_);
    // All pages store back first, then ValidatePages fills plan_. A non-empty message blocks the
    // write, while doubts only ask for confirmation.
    const std::string message = ValidatePages(pages_, working_, plan_);
    if (!message.empty()) {
        ShowMessage(this, QString::fromStdString(message));
        return;
    }
    if (!plan_.doubts.empty()) {
        QStringList lines;
        for (const std::string& doubt : plan_.doubts) lines << QString::fromStdString(doubt);
        lines << QString() << CfgText(TextId::CfgWriteAnyway);
        if (!AskYesNo(this, lines.join(QLatin1Char('\n')))) return;
    }
    // The temperature type comes from the session's context at write time, not from the pages.
    plan_.temperatureType = session_.Context().temperatureType;
    result_ = kWriteOk;
    writing_ = true;
    // Progress1 is shown right now, so the first tick must show Progress2, which is why phase_
    // starts at 2.
    phase_ = 2;
    status_->setText(CfgText(TextId::CfgProgress1));
    progress_->start();
    worker_->Start(session_.Link(), plan_, &working_);
}

void CDevConfigDlg::OnProgressTick() {
    static constexpr TextId kTexts[] = {TextId::CfgProgress1, TextId::CfgProgress2, TextId::CfgProgress3};
    status_->setText(CfgText(kTexts[phase_ - 1]));
    // The phase cycles 1, 2, 3: from phase 2 the ticks show Progress2, Progress3, then Progress1,
    // since 3 % 3 + 1 brings 3 back to 1.
    phase_ = phase_ % 3 + 1;
}

void CDevConfigDlg::OnWriteDone(int result) {
    progress_->stop();
    status_->clear();
    writing_ = false;
    result_ = result;
    // Every write is recorded, failed or not, against the parameters as they were when the wizard
    // opened.
    session_.RecordConfigurationWritten(before_, working_, plan_, result);
    emit writeFinished(result);
    if (result == kWriteOk) {
        accept();
        return;
    }
    // On failure the dialog stays open on page 4 with Finish, so the pages can be corrected and
    // written again.
    ShowMessage(this, QString::fromUtf8(WriteResultMessage(result)));
}

void CDevConfigDlg::reject() {
    // While writing, Cancel and closing only show a message; the worker is still using working_.
    if (writing_) {
        ShowMessage(this, TextId::CfgStillWriting);
        return;
    }
    CPopDlgFrame::reject();
}
