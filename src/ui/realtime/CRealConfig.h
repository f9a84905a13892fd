#pragma once

#include <QColor>
#include <cstdint>
#include <functional>

#include "ui/skin/PopDlgFrame.h"

class QCheckBox;
class QPushButton;
class CColourSwatch;

// The chart options of the real-time window.
struct RealtimeOptions {
    int showAxes = 1;
    int showValues = 1;
    uint32_t backgroundColour = 0xFFFFFF;  // 0x00BBGGRR
};

// The curve settings popup ("曲线配置"): axes and values check boxes and the background swatch.
// The button takes both check boxes and closes with OK; any other way out cancels. Window thread only.
class CRealConfig : public CPopDlgFrame {
    Q_OBJECT
public:
    enum ControlId { kAxes = 1035, kValues = 1036, kSwatch = 1037, kOk = 1038 };

    explicit CRealConfig(const RealtimeOptions& options, QWidget* parent = nullptr);

    // The options as chosen (valid after OK).
    RealtimeOptions Options() const { return options_; }
    // A double-click on the swatch: asks for a colour and repaints the swatch on OK.
    void ChooseBackground();

    QCheckBox* AxesBox() const { return axes_; }
    QCheckBox* ValuesBox() const { return values_; }
    QPushButton* OkButton() const { return ok_; }
    QColor SwatchColour() const;

    // Picks the background colour; replaceable by tests. False on cancel.
    std::function<bool(QColor*)> pickColour;

    void accept() override;

private:
    RealtimeOptions options_;
    QCheckBox* axes_ = nullptr;
    QCheckBox* values_ = nullptr;
    CColourSwatch* swatch_ = nullptr;
    QPushButton* ok_ = nullptr;
};
