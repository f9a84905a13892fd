/*
 * Lets the user pick the serial port the session uses. The constructor sizes the dialog to its
 * button texts and rows, shows only the port list and creates five hidden lists for the line
 * settings. FillLists fills every list from the session's context and selects the current values.
 * Refresh re-enumerates the ports into the context and refills the lists; OK writes only the
 * chosen port number back to the context.
 */
#include "ui/config/CSerialConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/device/SerialPorts.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"

namespace {
constexpr int kFallbackPorts = 16;
// Rows of the layout, in pixels below the top of the content area.
constexpr int kListTop = 34, kRowHeight = 24, kRowGap = 12, kButtonHeight = 26;

// findText gives -1 for a text not in the list, which leaves the combo with no selection.
void SelectText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text));
}
}  // namespace

CSerialConfig::CSerialConfig(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(CfgText(TextId::CfgSerialCaption), parent), session_(session) {
    UseDialogFont(this);
    const bool chinese = IsChineseEdition();
    resize(DluX(chinese ? 115 : 119), DluY(chinese ? 88 : 89));
    QRect area = ContentRect().adjusted(12, 8, -12, -8);
    int buttonWidth = 0;
    for (TextId text : {TextId::CfgSerialRefresh, TextId::CfgSerialOk, TextId::CfgCancel})
        buttonWidth = qMax(buttonWidth, fontMetrics().horizontalAdvance(CfgText(text)) + 16);
    // Three buttons as wide as the widest text, plus two 6-pixel gaps, must fit; the dialog widens
    // by whatever is missing.
    if (3 * buttonWidth + 12 > area.width()) {
        resize(width() + 3 * buttonWidth + 12 - area.width(), height());
        area = ContentRect().adjusted(12, 8, -12, -8);
    }
    // The skin's title strip eats into the dialog units' height: grow until the list stands clear
    // of the button row.
    const int needed = kListTop + kRowHeight + kRowGap + kButtonHeight;
    if (area.height() < needed) {
        resize(width(), height() + needed - area.height());
        area = ContentRect().adjusted(12, 8, -12, -8);
    }
    auto* choose = new QLabel(CfgText(TextId::CfgSerialChoose), this);
    choose->setGeometry(area.left(), area.top(), area.width(), 24);
    auto* portLabel = new QLabel(CfgText(TextId::CfgSerialPort), this);
    portLabel->setGeometry(area.left(), area.top() + kListTop, 56, kRowHeight);
    ports_ = new QComboBox(this);
    ports_->setObjectName(QStringLiteral("1001"));
    ports_->setGeometry(area.left() + 56, area.top() + kListTop, area.width() - 56, kRowHeight);

    // The line settings are fixed by the settings file; their lists stay hidden.
    const TextId hiddenLabels[] = {TextId::CfgSerialBaud, TextId::CfgSerialDataBits,
                                   TextId::CfgSerialStopBits, TextId::CfgSerialParity,
                                   TextId::CfgSerialRetries};
    // The hidden lists still exist and get object names 1002 to 1006 in this order, so FillLists
    // fills and selects them just like the port list.
    QComboBox** hiddenLists[] = {&baud_, &dataBits_, &stopBits_, &parity_, &retries_};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(CfgText(hiddenLabels[i]), this);
        label->hide();
        *hiddenLists[i] = new QComboBox(this);
        (*hiddenLists[i])->setObjectName(QString::number(1002 + i));
        (*hiddenLists[i])->hide();
    }

    const int buttonsY = area.top() + area.height() - kButtonHeight;
    // Each button takes a third of the area less the two 6-pixel gaps; a 240-pixel area gives
    // 76-pixel buttons at 0, 82 and 164.
    const int width = (area.width() - 12) / 3;
    auto* refresh = new QPushButton(CfgText(TextId::CfgSerialRefresh), this);
    refresh->setObjectName(QStringLiteral("1099"));
    refresh->setGeometry(area.left(), buttonsY, width, kButtonHeight);
    auto* ok = new QPushButton(CfgText(TextId::CfgSerialOk), this);
    ok->setObjectName(QStringLiteral("1007"));
    ok->setDefault(true);
    ok->setGeometry(area.left() + width + 6, buttonsY, width, kButtonHeight);
    auto* cancel = new QPushButton(CfgText(TextId::CfgCancel), this);
    cancel->setObjectName(QStringLiteral("1008"));
    cancel->setGeometry(area.left() + 2 * (width + 6), buttonsY, width, kButtonHeight);
    connect(ok, &QPushButton::clicked, this, &CSerialConfig::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(refresh, &QPushButton::clicked, this, &CSerialConfig::OnRefresh);
    FillLists();
}

void CSerialConfig::FillLists() {
    const DeviceContext& context = session_.Context();
    ports_->clear();
    // With no enumerated ports the list offers COM1 to COM16 without device paths; these entries
    // have no counterpart in portList.
    if (context.portList.empty()) {
        for (int port = 1; port <= kFallbackPorts; ++port) ports_->addItem(QString::asprintf("COM%d", port));
    } else {
        for (int port : context.portList) {
            ports_->addItem(QString::asprintf("COM%d", port));
            ports_->setItemData(ports_->count() - 1, QString::fromStdString(DevicePathForPort(context, port)),
                                Qt::ToolTipRole);
        }
    }
    auto fill = [](QComboBox* combo, const QStringList& items) {
        combo->clear();
        combo->addItems(items);
    };
    fill(baud_, {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                 "57600", "115200", "230400", "460800"});
    fill(dataBits_, {"5", "6", "7", "8"});
    fill(stopBits_, {"1", "2"});
    fill(parity_, {"n", "o", "e", "s", "m"});
    fill(retries_, {"1", "2", "3", "4", "5"});

    // The selection follows the context, so a port number missing from the list leaves no port
    // selected.
    SelectText(ports_, QString::asprintf("COM%d", context.portNumber));
    SelectText(baud_, QString::asprintf("%d", context.baudRate));
    SelectText(dataBits_, QString::asprintf("%d", context.dataBits));
    SelectText(stopBits_, QString::asprintf("%d", context.stopBits));
    // Parity is held as a character and matched against the one-letter items.
    SelectText(parity_, QString::asprintf("%c", context.parity));
    SelectText(retries_, QString::asprintf("%d", context.retryCount));
}

void CSerialConfig::OnRefresh() {
    EnumerateSerialPorts(session_.Context());
    FillLists();
}

void CSerialConfig::OnOk() {
    DeviceContext& context = session_.Context();
    // The combo index maps straight onto portList, so the combo must have been filled from that
    // same list. Example: with portList {3, 7} and the second entry chosen, portNumber becomes 7.
    // With the COM1–COM16 fallback, or no selection, the port number stays as it was.
    const int selected = ports_->currentIndex();
    if (!context.portList.empty() && selected >= 0 && selected < static_cast<int>(context.portList.size()))
        context.portNumber = context.portList[static_cast<size_t>(selected)];
    accept();
}
