/*
 * Builds the bottom bar from its skin file. The skin creates the port and clock texts, which are
 * looked up by name, made opaque and filled once here. After that a one-second timer refreshes
 * only the clock; the port text changes only when UpdatePortText is called. The skin may lack
 * either text, so each use checks for null.
 */
#include "ui/app/BottombarDlg.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include "core/model/DeviceContext.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/skin/SkinValues.h"
#include "ui/skin/StaticEx.h"

namespace {
constexpr int kClockPeriodMs = 1000;
}  // namespace

CBottombarDlg::CBottombarDlg(LoggerSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    const DeviceContext& context = session_.Context();
    const QString folder = QString::fromStdString(context.skinFolder);
    const QString directory = QString::fromStdString(context.programDirectory);
    skin_.LoadSkin(this, QString::fromLatin1(SkinKey::kBottomFile), folder, directory);
    portText_ = skin_.InfoText(QStringLiteral("SysInfo"));
    clockText_ = skin_.InfoText(QStringLiteral("TimeInfo"));
    for (CStaticEx* text : {portText_, clockText_}) {
        if (!text) continue;
        text->SetOpaque(true);
        text->update();
    }
    const QString file = SkinPath(directory, folder, QString::fromLatin1(SkinKey::kBottomFile));
    // The clock's skin rectangle is kept for the main window to place the clock; when it is empty,
    // PlaceClock never moves the clock.
    clockPosition_ = ReadSkinRect(file, QString::fromLatin1(SkinKey::kInfoBox),
                                  QString::fromLatin1(SkinKey::kTimeInfoPosition));
    // Both texts are filled at once, so the bar does not stay blank until the timer's first tick.
    UpdateClockText();
    UpdatePortText();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CBottombarDlg::UpdateClockText);
    timer_->start(kClockPeriodMs);
}

QString CBottombarDlg::FormatClock(const QDateTime& now, const QLocale& locale) {
    // The locale's own date and time with seconds; its long time format names the time zone, which
    // the bar has no room for.
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Removes each standalone run of t, with the spaces around it, but leaves a t inside a word or
    // quoted text; e.g. "h:mm:ss AP t" becomes "h:mm:ss AP".
    time.remove(QRegularExpression(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])\\s*")));
    // Trimming drops any space left at either end of the time format after the removal.
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), time.trimmed());
}

void CBottombarDlg::PlaceClock(const QRect& rect) {
    // Without a skin position the clock keeps the place the skin gave it.
    if (clockText_ && !clockPosition_.isEmpty()) clockText_->setGeometry(rect);
}

void CBottombarDlg::UpdatePortText() {
    if (portText_)
        portText_->SetText(
            QString::fromStdString(FormatText(Tx(TextId::AppPortText), session_.Context().portNumber)));
}

void CBottombarDlg::UpdateClockText() {
    if (clockText_) clockText_->SetText(FormatClock(QDateTime::currentDateTime(), QLocale::system()));
}

QString CBottombarDlg::PortText() const {
    return portText_ ? portText_->Text() : QString();
}

QString CBottombarDlg::ClockText() const {
    return clockText_ ? clockText_->Text() : QString();
}

void CBottombarDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    skin_.PaintBackground(painter, size());
}
