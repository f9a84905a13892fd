#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/DeviceParameters.h"
#include "core/model/UnitTable.h"

// Serial port numbers run from 1 to 256 ("COM1".."COM256").
inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = 256;

constexpr int kCelsius = 17;
constexpr int kFahrenheit = 170;

// What the program knows of its logger and its settings. The window program's LoggerSession owns
// one and is the only one to touch it, on the window thread; zorva-cli keeps its own for one
// command. Workers get copies of what they need, never the context itself.
struct DeviceContext {
    std::string programDirectory;  // ends with '/'
    // Folder of the settings file, ending with '/'; empty means the program directory.
    std::string settingsDirectory;
    // Settings read while the settings folder has no file yet; copied there before the first write.
    std::string settingsTemplate;
    std::string skinFolder;
    int portNumber = 0;
    int baudRate = 115200;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;
    int retryCount = 3;
    int linkPacing = 1;               // 0 fixed sleeps, 1 event-driven reading (settings System_Link_Pacing)
    uint32_t mainBkColor = 0x808080;  // 0x00BBGGRR
    uint32_t dialogBkColor = 0;
    DeviceParameters deviceParameters;
    DeviceParameters historyParameters;
    int onlineInterval = 60;
    int temperatureType = kCelsius;
    // ms a history page's first byte may take (plus the empty polls); the fixed pacing sleeps it.
    int downloadWait = 0;
    UnitTable units;
    std::vector<int> portList;
    int autoSearch = 0;
    // Port number -> device path, from the settings file's Com_Devices section.
    std::map<int, std::string> comDevices;
    // The lab server the archive is copied to ("" none): a postgresql:// address without its password.
    std::string archiveServer;
};
