#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/analysis/RecordingAnalysis.h"
#include "ui/archive/CArchiveAskDlg.h"
#include "ui/skin/PopDlgFrame.h"

class ArchiveStore;
class CExcursionStrip;
class CHistoryChart;
class LoggerSession;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The recording-analysis popup of the history window: for the records of the chosen range (the
// set's rangeFirst..rangeLast when it was analysed) the range and its durations, then one section per
// shown channel with maximum and minimum and their times, average, valid and invalid samples, MKT of
// a temperature channel, per alarm side count, total and longest duration and first start, and a
// strip marking each excursion; a click on a mark zooms the chart to that excursion. "Copy as text"
// puts the shown channels' figures on the clipboard as the command line prints them. When the records
// are an archived recording (the SHA-256 of their record-file bytes is one in the archive), a line
// shows its review mark, and "Review..." marks it as the archive window does.
//
// Modeless: the history window keeps it and tells it when the range or the channels change. A range
// of more than windowThreadSamples samples is analysed on a worker thread meanwhile the popup shows
// that it is busy; the result comes back queued. The worker reads the set without its lock: nothing
// writes the records while data is valid and no download runs, and the history window calls Settle
// before it replaces them. Window thread only otherwise.
class CAnalysisDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    CAnalysisDlg(LoggerSession& session, CHistoryChart& chart, QWidget* parent = nullptr);
    ~CAnalysisDlg() override;

    // Shows the popup above the history window and analyses the current range.
    void Open();
    // Analyses the set's current range anew (on a worker when it is large).
    void Analyse();
    // The range, the data or the channels' visibility changed: the popup follows while it shows,
    // except for the zoom it asked the chart for itself.
    void RangeChanged();
    void ChannelsChanged();
    // Waits for a running analysis and drops the figures: the records are about to be replaced.
    void Settle();

    bool Busy() const { return worker_.joinable(); }
    // The analysis shown (valid once figures are shown).
    const RecordingAnalysis& Analysis() const { return analysis_; }
    bool HasFigures() const { return hasAnalysis_; }
    // The shown channels' sections, strips and the range text, for the tests and the screenshots.
    QWidget* Section(int channelNumber) const;
    CExcursionStrip* Strip(int channelNumber) const;
    QString RangeText() const;
    QPushButton* CopyButton() const { return copy_; }
    // The lines "copy as text" puts on the clipboard.
    QStringList TextLines();

    // A duration as the popup shows it: the units that are not zero, largest first ("1 d 2 h 5 s").
    static QString DurationText(int64_t seconds);

    // Looks the records up in the archive and shows their review mark, or that they are not archived.
    void ShowReviewMark();
    // Asks for a review mark of the archived recording and stores it; false on cancel or failure (shown).
    bool ReviewRecording();
    QLabel* MarkLabel() const { return mark_; }
    QPushButton* ReviewButton() const { return review_; }
    // Asks for the mark; the skinned dialog by default, replaceable by tests. False on cancel.
    std::function<bool(const RecordingInfo&, ReviewAnswer*)> askReview;
    // The SHA-256 of the bytes the records came as, when the history window knows it; looked up first.
    std::function<QString()> sourceSha256;

    // Ranges of at most this many samples (records x channels) are analysed on the window thread.
    int64_t windowThreadSamples = 250000;

signals:
    // The figures of a new analysis are shown, every section built (or its message).
    void analysed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shown {
        int channel = 0;  // index into analysis_.channels
        QWidget* section = nullptr;
        CExcursionStrip* strip = nullptr;
    };

    void Start(int first, int last);
    void OnComputed(unsigned generation, RecordingAnalysis result);
    void ShowMessage(const QString& text);
    // bySection: one section now and each further one on its own turn of the event loop.
    void ShowFigures(bool bySection);
    void BuildSections(bool oneNow);
    void ClearSections();
    QWidget* MakeSection(int index);
    void ZoomTo(int channel, int excursion);
    void CopyText();
    void FitSize();
    // The SHA-256 of the set's record-file bytes as they are now, worked out once per set and range.
    QString Sha256();
    // What the hash of the set's bytes depends on: the set and its range.
    QString Sha256Key() const;
    // The review mark of a range large enough for the worker: the hash of its bytes (hundreds of
    // megabytes for a full logger) is worked out on a thread of its own beside the analysis, and the
    // mark shows once it is known; at once when it is known already or the source's hash finds it.
    void ShowReviewMarkBeside();
    void StartHash(const QString& key);
    void OnHashed(unsigned generation, const QString& key, const QString& sha256);
    // The archived recording the records are: by the bytes they came as, else by the bytes they make.
    ArchiveStatus FindArchived(ArchiveStore& store, RecordingInfo* out);
    void HideReviewMark();
    QRect BodyRect() const;

    LoggerSession& session_;
    CHistoryChart& chart_;
    RecordingAnalysis analysis_;
    bool hasAnalysis_ = false;
    std::thread worker_;
    unsigned generation_ = 0;
    bool again_ = false;    // the range changed while a worker ran: analyse once more
    bool ownZoom_ = false;  // the chart's range change comes from a click here
    QString sha256_, sha256Key_;
    std::thread hasher_;
    unsigned hashGeneration_ = 0;
    bool hashing_ = false;
    QString hashWanted_;  // the key asked for while a hash of another ran

    QWidget* body_ = nullptr;
    QLabel* range_ = nullptr;
    QLabel* durations_ = nullptr;
    QLabel* mark_ = nullptr;
    QPushButton* review_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* copy_ = nullptr;
    std::vector<Shown> shown_;
    std::vector<int> toBuild_;  // channels whose sections are still to come
    unsigned buildGeneration_ = 0;
};
