/*
 * Maps title-bar button ids to their skin names and decides, from the three TitleFlags, which
 * buttons and menu items can be used. Button names come from a table indexed by the id's offset
 * from kFirstTitleButton, so the table must follow the id enum's order. Each menu function builds
 * a fresh vector of MenuItemSpec on every call. Its enabled and checked fields come from the flags
 * or the visibility arguments passed in, and nothing is kept between calls.
 */
#include "ui/app/TitlebarRules.h"

namespace {
// There are thirteen names for the thirteen ids, in the order of TitleButtonId from kBtnClose
// onward. A new id needs its name inserted at the same position.
const char* const kButtonNames[] = {
    "Close",           "Minimize",          "Maximize",         "FileHandle",
    "StartRealRecord", "StopRealRecord",    "HisdataDownload",  "DeviceConnect",
    "DeviceReset",     "DeviceStartRecord", "DeviceStopRecord", "ParameterConfig",
    "SystemInfo"};
}  // namespace

const char* TitleButtonName(int id) {
    // The range check keeps the index inside the table; for example, kBtnHisdataDownload -
    // kBtnClose gives index 6, which is "HisdataDownload".
    if (id < kFirstTitleButton || id > kLastTitleButton) return nullptr;
    return kButtonNames[id - kFirstTitleButton];
}

bool TitleButtonInitiallyHidden(int id) {
    // Only the two stop buttons start hidden; every other id, including ids outside the enum,
    // starts shown.
    return id == kBtnStopRealRecord || id == kBtnDeviceStopRecord;
}

bool TitleButtonEnabled(int id, const TitleFlags& f) {
    // For example, when connected with a download running (downloadIdle false), both record
    // buttons are disabled. Ids not listed here, such as close or minimize, fall to default and
    // are enabled in every state.
    switch (id) {
        case kBtnStartRealRecord:
        case kBtnStopRealRecord:
            return f.connected && f.downloadIdle;
        case kBtnHisdataDownload:
        case kBtnDeviceStartRecord:
        case kBtnDeviceStopRecord:
            return f.connected && f.realtimeIdle && f.downloadIdle;
        case kBtnDeviceConnect:
        case kBtnParameterConfig:
            return f.realtimeIdle && f.downloadIdle;
        default:
            return true;
    }
}

std::vector<MenuItemSpec> WindowMenuItems(bool panelVisible, bool realtimeVisible, bool historyVisible) {
    return {{kCmdPropertyBar, TextId::MenuPropertyBar, true, panelVisible},
            {kCmdRealtimeBar, TextId::MenuRealtimeBar, true, realtimeVisible},
            {kCmdHistoryBar, TextId::MenuHistoryBar, true, historyVisible}};
}

std::vector<MenuItemSpec> ConfigMenuItems(const TitleFlags& f) {
    return {{kCmdCommunicationConfig, TextId::MenuCommunicationConfig, true, false},
            {kCmdCalibrateTime, TextId::MenuCalibrateTime, f.realtimeIdle && f.downloadIdle && f.connected,
             false},
            {kCmdSystemConfig, TextId::MenuSystemConfig, true, false}};
}

std::vector<MenuItemSpec> InfoMenuItems() {
    return {{kCmdDeviceInfo, TextId::MenuDeviceInfo, true, false},
            {kCmdAboutSystem, TextId::MenuAboutSystem, true, false},
            {kCmdArchive, TextId::ArwMenu, true, false}};
}
