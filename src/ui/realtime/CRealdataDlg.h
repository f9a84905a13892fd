#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/realtime/RealtimeData.h"
#include "session/CRealtimePoller.h"
#include "ui/realtime/CRealConfig.h"

class CListCtrlCl;
class LoggerSession;
class CRealtimeChartArea;
class QLabel;
class QStandardItem;
class QStandardItemModel;

// The real-time window: a poll timer reads the live value of every enabled channel at the online
// interval into a ring of 500 samples, drawn as curves with a cursor and listed with the latest
// values. The poll's transaction runs on the poller's thread; its reading is stored, listed and drawn
// here, in poll order.
//
// Thread rule: every method runs on the window thread; the poller hands readings back by queued call.
class CRealdataDlg : public QWidget {
    Q_OBJECT
public:
    enum ControlId {
        kStripLeft = 1029,
        kStripMiddle = 1030,
        kStripRight = 1031,
        kChart = 1032,
        kChannelList = 1034,
        kFirstLabel = 1042,  // 1042 .. 1053: the even ids are shown, the odd half-step labels never
        kLastLabel = 1053,
    };
    enum Column {
        kColChannel,
        kColType,
        kColValue,
        kColUnit,
        kColTime,
        kColRangeUp,
        kColRangeDown,
        kColumns
    };

    explicit CRealdataDlg(LoggerSession& session, QWidget* parent = nullptr);
    ~CRealdataDlg() override;

    // StartRealRecord: clears everything, loads the enabled channels of the device parameters, lists
    // them and starts polling (nothing more without an enabled channel).
    void StartRealtime();
    // Clears the time labels, starts timer 0 at the online interval, polls once and draws.
    void StartPolling();
    // Timer 0: starts a poll unless one is in flight (a late tick starts no second transaction). The
    // chart is drawn when the reading comes back, not on the tick.
    void PollRealtime();
    // StopRealRecord: ends the timer, so no further poll starts. whenIdle runs once no poll is in
    // flight: at once, or when the poll in flight has ended and its sample is stored. A new start
    // before then drops it.
    void StopRealtime(std::function<void()> whenIdle = {});
    void DrawRealtimeChart();
    void ClearRealtime();

    // The pointer at pos (window coordinates) moved: cursor cells and line follow.
    void MoveCursor(QPoint pos);
    // Opens the options dialog (a double-click on the chart area) and applies confirmed options.
    void ConfigureChart();

    bool Polling() const { return timer_.isActive(); }
    bool PollInFlight() const { return poller_.Busy(); }
    const RealtimeData& Data() const { return data_; }
    CRealtimePoller& Poller() { return poller_; }
    CRealtimeChartArea* Chart() const { return chart_; }
    CListCtrlCl* ChannelList() const { return list_; }
    QStandardItemModel* ChannelModel() const { return model_; }
    QLabel* Label(int id) const;
    QString TimeLabel(int id) const;
    // The line in the title strip that says the logger no longer answers; empty while it does.
    QString StatusText() const;
    // Failed polls in a row after which the window says so (polling goes on).
    static constexpr int kSilentPollsShown = 3;

    // After every successful poll, once the record count is in the device parameters (message 2027).
    std::function<void()> onPolled;
    // Replaceable by tests: the colour dialog of a row, and the options dialog. False on cancel.
    std::function<bool(QColor*)> pickColour;
    std::function<bool(RealtimeOptions*)> runConfig;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CreateControls();
    void LayoutControls();
    void FillChannelRows();
    void StoreSample();
    void StartPoll(bool deferWhileBusy);
    void OnPollFinished(const RealtimeReading& reading);
    void SetCursorCells(int slot);
    void ClearCursorCells();
    void OnItemChanged(QStandardItem* item);
    void OnRowDoubleClicked(int row);
    void CountPollResult(bool ok);

    LoggerSession& session_;
    // The session's samples and poller: the session keeps them, this window shows and drives them.
    RealtimeData& data_;
    CRealtimePoller& poller_;
    QTimer timer_;
    // A start made while the previous session's poll was in flight: its first poll waits for it.
    bool pollPending_ = false;
    // Starts are counted so that a reading of a poll started before the last start is dropped.
    unsigned run_ = 0;
    unsigned pollRun_ = 0;
    std::vector<std::function<void()>> idleCallbacks_;
    bool fillingRows_ = false;
    int failedPolls_ = 0;  // in a row, this session

    CRealtimeChartArea* chart_ = nullptr;
    CListCtrlCl* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QLabel* labels_[kLastLabel - kFirstLabel + 1] = {};
    QLabel* status_ = nullptr;
};
