#pragma once

#include <QKeyCombination>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "session/CHistoryDownloadWorker.h"

class CAnalysisDlg;
class CButtonST;
class LoggerSession;
class QAbstractButton;
class CHistoryChart;
class CHistoryCommandButton;
class CListCtrlCl;
class CProcessDlg;
class HistoryDataModel;
class QCheckBox;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTabBar;
class QToolButton;

// The history window: the information list, the chart page (chart, options, command buttons, time
// labels) and the data-list page under a tab bar, and the channel list. It shows the session's
// history data set and drives its download worker.
//
// Thread rule: every method runs on the window thread. The worker reaches the window only through
// queued calls; the set is read under its lock.
class CHisdataDlg : public QWidget {
    Q_OBJECT

public:
    // Control ids of the window, used as object names.
    enum ControlId {
        kInfoList = 1042,
        kTab = 1043,
        kChart = 1032,
        kDataList = 1045,
        kChannelList = 1046,
        kOptionCursor = 1047,
        kOptionAlarm = 1048,
        kOptionAxes = 1049,
        kOptionBreak = 1050,
        kButtonNormal = 1051,
        kButtonZoom = 1052,
        kButtonDrag = 1053,
        kButtonQuery = 1054,
        kButtonSave = 1055,
        kButtonPrint = 1056,
        kLabelLeft = 1057,
        kLabelRight = 1058,
        kLabelMiddle = 1059,
        kButtonAnalysis = 1070,
    };

    // Opens the recording-analysis popup while the window shows.
    static constexpr QKeyCombination kAnalysisKeys = Qt::CTRL | Qt::Key_E;

    explicit CHisdataDlg(LoggerSession& session, QWidget* parent = nullptr);
    ~CHisdataDlg() override;

    // HisdataDownload: clears downloadComplete and dataValid, then the steps below in their order.
    void StartDownload();
    // The download command's steps.
    void StopWorker();
    void ClearData();
    void LoadChannels();
    void InitDataListColumns();
    void FillChannelList();
    void StartWorker();
    // Cleared by the download command before it starts (downloadComplete and dataValid).
    void ResetDownloadState();

    // FileHandle: asks for a record file and loads it; 1 when a file was loaded, 0 otherwise.
    int OpenRecordFile();
    // Loads a chosen record file; 1 on success, 0 with the message shown on failure (set untouched).
    int LoadRecordFile(const QString& path);
    // A record file named from outside the dialog (command line, drop): the extension check of
    // OpenRecordFile, then LoadRecordFile.
    int OpenRecordFilePath(const QString& path);

    // Lists and chart.
    void FillInfoList(bool fromDevice);
    void UpdateStatisticsColumns();
    void FillDataList();
    void RedrawChart();
    void QueryRange();
    void ShowTab(int index);
    // The recording-analysis popup over the current range (the analysis button and its key).
    void OpenAnalysis();
    // The popup once it was opened, else nullptr.
    CAnalysisDlg* AnalysisDialog() const { return analysis_; }
    // The SHA-256 of the record-file bytes the shown records came as (the file opened, or the download
    // as archived); empty otherwise. The bytes the set makes now differ once the view changes them
    // (range, figures, display bounds), so this is how the archive knows the records again.
    // A file's is taken on a thread of its own once the window has shown the records; asking earlier
    // takes it at once, asking meanwhile waits for it.
    QString SourceSha256() const;

    HistoryDataSet& DataSet() { return set_; }
    CHistoryDownloadWorker& Worker() { return worker_; }
    CHistoryChart* Chart() const { return chart_; }
    CProcessDlg* ProgressDialog() const { return progress_; }
    HistoryDataModel* DataModel() const { return dataModel_; }
    QStandardItemModel* ChannelModel() const { return channelModel_; }
    QStandardItemModel* InfoModel() const { return infoModel_; }
    CListCtrlCl* DataList() const { return dataList_; }
    QString TimeLabel(int id) const;

    // Uses the main window's progress dialog instead of the window's own one.
    void SetProgressDialog(CProcessDlg* dialog);

    // False once the main window has begun closing (a failing download then says nothing).
    std::function<bool()> appRunning;
    // Asks for the query window; replaceable by tests. False on cancel.
    std::function<bool(int64_t* start, int64_t* end)> askQueryRange;
    // Picks a channel colour on a double-click of its row; replaceable by tests. False on cancel.
    std::function<bool(QColor*)> pickColour;

signals:
    // Show the history parameters in the property panel (mode 2) after a file load.
    void showHistoryProperties();
    void printRequested();
    // The save button was pressed with data to save; the owner offers the save menu at it.
    void saveRequested(QAbstractButton* button);
    // A download is no longer running: the title bar's device buttons come back.
    void downloadIdle();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void LayoutControls();
    void FillTimeLabels();
    void SetStatisticsCells(bool emptyWhenNoValid);
    void OnCursorRecord(int record);
    void OnCursorCleared();
    void OnRangeChanged();
    void OnChannelItemChanged(QStandardItem* item);
    void OnChannelDoubleClicked(int row);
    void OnOption(int id, bool checked);
    void OnDownloaded();
    void OnDownloadResult(int wParam);
    void OnSave();
    void SetMouseMode(int mode);
    // The set's records are about to be replaced: a running analysis must end first.
    void SettleAnalysis();
    // Makes sourceSha256_ the digest of the file opened, if one is due or being taken.
    void SettleSourceSha256() const;
    // Starts taking the digest of the file opened on a thread of its own, if one is due.
    void StartSourceSha256();
    // The records shown no longer came from that file: its digest is neither due nor kept.
    void DropSourceSha256();

    LoggerSession& session_;
    // The session's set and download worker: the session keeps them, this window shows them.
    HistoryDataSet& set_;
    CHistoryDownloadWorker& worker_;
    CProcessDlg* progress_ = nullptr;
    bool ownProgress_ = true;
    bool fillingChannels_ = false;

    CListCtrlCl* infoList_ = nullptr;
    QStandardItemModel* infoModel_ = nullptr;
    QTabBar* tab_ = nullptr;
    CHistoryChart* chart_ = nullptr;
    CListCtrlCl* dataList_ = nullptr;
    HistoryDataModel* dataModel_ = nullptr;
    CListCtrlCl* channelList_ = nullptr;
    QStandardItemModel* channelModel_ = nullptr;
    QCheckBox* options_[4] = {};
    CHistoryCommandButton* buttons_[6] = {};
    QLabel* labels_[3] = {};
    QToolButton* analysisButton_ = nullptr;
    CAnalysisDlg* analysis_ = nullptr;
    mutable QString sourceSha256_;
    // The file opened whose digest is due, and the digest being taken of it.
    mutable QString sha256Path_;
    mutable std::future<QString> pendingSha256_;
};
