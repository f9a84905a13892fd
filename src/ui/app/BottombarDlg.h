#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "ui/app/BottombarDlgBmp.h"

class LoggerSession;

class CStaticEx;
class QDateTime;
class QLocale;
class QTimer;

// The bottom bar: skin background, the configured serial port and a clock ticking every second.
class CBottombarDlg : public QWidget {
    Q_OBJECT
public:
    explicit CBottombarDlg(LoggerSession& session, QWidget* parent = nullptr);

    QSize SkinSize() const { return skin_.SkinSize(); }
    // TimeInfo_Position of the skin: where the clock sits when the bar has its skin width.
    QRect ClockPosition() const { return clockPosition_; }
    // Moves the clock text (the main window keeps it at its distance from the right edge).
    void PlaceClock(const QRect& rect);
    // "串口号:%d" from the configured port number.
    void UpdatePortText();
    void UpdateClockText();
    QString PortText() const;
    QString ClockText() const;

    // The clock text in the locale's short date and its time with seconds ("2015/3/11 10:05:02"
    // for zh_CN, "3/11/15 10:05:02 AM" for en_US); the bar shows it for QLocale::system().
    static QString FormatClock(const QDateTime& now, const QLocale& locale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LoggerSession& session_;
    CBottombarDlgBmp skin_;
    CStaticEx* portText_ = nullptr;
    CStaticEx* clockText_ = nullptr;
    QRect clockPosition_;
    QTimer* timer_ = nullptr;
};
