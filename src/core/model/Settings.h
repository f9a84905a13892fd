#pragma once

#include <cstdint>
#include <string>

#include "core/model/DeviceContext.h"
#include "core/model/ProfileFile.h"
#include "core/model/ProgramPaths.h"

// The program's settings file beside the executable. Loaded once at start-up before any worker
// runs; profile writes are serialised, so a write may come from any thread.

inline constexpr char kSectionSkinInfo[] = "Skin_Info";
inline constexpr char kKeySkinPath[] = "Skin_Path";
inline constexpr char kSectionMainInfo[] = "Main_Info";
inline constexpr char kKeyMainBkColor[] = "Main_Bk_Color";
inline constexpr char kKeyDialogBkColor[] = "Dialog_Bk_Color";
inline constexpr char kSectionComParameter[] = "Com_Parameter";
inline constexpr char kKeyComPort[] = "Com_Port";
inline constexpr char kSectionSystem[] = "System";
inline constexpr char kKeySystemAutoSearch[] = "System_Auto_Search";
inline constexpr char kKeySystemDownloadTimeout[] = "System_Download_Timeout";
// 0: the device link paces itself with fixed sleeps; 1: it reads as soon as the port has bytes.
inline constexpr char kKeySystemLinkPacing[] = "System_Link_Pacing";
inline constexpr char kSectionRealInterval[] = "Real_Interval";
inline constexpr char kKeyRealTime[] = "Real_time";
inline constexpr char kSectionConfig[] = "Config";
inline constexpr char kKeyTemperatureType[] = "Temperature_Type";
inline constexpr char kSectionArchive[] = "Archive";
inline constexpr char kKeyArchiveServer[] = "Archive_Server";
// Port number to device path: keys "COM<n>", values such as /dev/serial/by-id/... .
inline constexpr char kSectionComDevices[] = "Com_Devices";

inline constexpr int kDefaultOnlineInterval = 60;
inline constexpr int kDefaultDownloadWait = 300;
inline constexpr int kDefaultLinkPacing = 1;

// What a number in the settings file may be. A value without leading digits keeps the default. A
// quantity beyond its range is clamped to the nearer end; a choice outside its values gives the
// default, since the nearest port or scale is not the one the user meant.
struct NumericSetting {
    enum class Kind {
        Quantity,  // lowest..highest, clamped
        Choice,    // lowest..highest, else the default
        Pair,      // lowest or highest, else the default
    };
    const char* section;
    const char* key;
    int defaultValue;
    Kind kind;
    int lowest;
    int highest;
};
using SettingKind = NumericSetting::Kind;
// Port 0 is "none"; the device layer numbers ports 1..kHighestPort.
inline constexpr NumericSetting kComPortSetting{.section = kSectionComParameter,
                                                .key = kKeyComPort,
                                                .defaultValue = 0,
                                                .kind = SettingKind::Choice,
                                                .lowest = 0,
                                                .highest = kHighestPort};
inline constexpr NumericSetting kAutoSearchSetting{.section = kSectionSystem,
                                                   .key = kKeySystemAutoSearch,
                                                   .defaultValue = 0,
                                                   .kind = SettingKind::Pair,
                                                   .lowest = 0,
                                                   .highest = 1};
// Seconds between real-time readings: at least one (0 would poll without pause), at most what the
// system dialog's hh:mm:ss field can show.
inline constexpr NumericSetting kOnlineIntervalSetting{.section = kSectionRealInterval,
                                                       .key = kKeyRealTime,
                                                       .defaultValue = kDefaultOnlineInterval,
                                                       .kind = SettingKind::Quantity,
                                                       .lowest = 1,
                                                       .highest = 23 * 3600 + 59 * 60 + 59};
// The two scales the logger knows; the wizard writes this value to the logger.
inline constexpr NumericSetting kTemperatureTypeSetting{.section = kSectionConfig,
                                                        .key = kKeyTemperatureType,
                                                        .defaultValue = kCelsius,
                                                        .kind = SettingKind::Pair,
                                                        .lowest = kCelsius,
                                                        .highest = kFahrenheit};
// Milliseconds before each history page is read: a page answers within a fraction of a second, so
// ten seconds is ample; more only lets a silent logger hold the download (three tries a page).
inline constexpr NumericSetting kDownloadWaitSetting{.section = kSectionSystem,
                                                     .key = kKeySystemDownloadTimeout,
                                                     .defaultValue = kDefaultDownloadWait,
                                                     .kind = SettingKind::Quantity,
                                                     .lowest = 0,
                                                     .highest = 10000};
inline constexpr NumericSetting kLinkPacingSetting{.section = kSectionSystem,
                                                   .key = kKeySystemLinkPacing,
                                                   .defaultValue = kDefaultLinkPacing,
                                                   .kind = SettingKind::Pair,
                                                   .lowest = 0,
                                                   .highest = 1};

// Which value SaveSetting writes.
inline constexpr int kSaveComPort = 1;
inline constexpr int kSaveRealTime = 2;
inline constexpr int kSaveTemperatureType = 3;

// Directory of the running executable, ending with '/' ("./" when it cannot be found).
std::string ProgramDirectory();

// Reads every setting into the context (missing file or key: the default; numbers as
// NumericSetting says), fixes the serial line settings and fills comDevices from Com_Devices. The
// file is read once, and only a regular file of at most kProfileFileMax bytes: anything else gives
// the defaults, and the returned status says why for a caller that can warn. When automatic search
// is on the caller then enumerates the serial ports (the device layer's EnumerateSerialPorts), once
// comDevices is known.
ProfileFile::Status LoadSettings(const std::string& path, DeviceContext& context);

// The value of one numeric setting in a parsed file, as NumericSetting says.
int ReadNumericSetting(const ProfileFile& file, const NumericSetting& setting);

// Fills the context's settings directory and template (ProgramPaths) and loads the settings from the
// settings file, or from the template while no settings file exists; then resolves the skin folder.
void LoadProgramSettings(DeviceContext& context, const std::string& editionName);

// Writes one value of the context to the settings file (the settings directory, by default
// the program directory, + kSettingsFileName; see PrepareSettingsFile):
// 1 Com_Port, 2 Real_time, 3 Temperature_Type; any other value writes nothing. Returns false when
// nothing was written.
bool SaveSetting(const DeviceContext& context, int which);

// Writes Config/Temperature_Type into the settings file at path: the one writer of the system dialog
// (SaveSetting (3)) and of zorva-cli temperature, so that the wizard's step 6 writes the type the
// logger was last given. False when nothing was written.
bool SaveTemperatureType(const std::string& path, int type);

// Writes Archive/Archive_Server (the context's archiveServer, without a password) to the settings
// file. False when nothing was written.
bool SaveArchiveServer(const DeviceContext& context);

// A server address with any password taken out ("postgresql://lab:pw@db/a?password=pw&sslmode=x" ->
// "postgresql://lab@db/a?sslmode=x"): the settings file is no place for one; libpq finds it in the
// user's ~/.pgpass.
std::string WithoutPassword(const std::string& address);

// "red,green,blue" as 0x00BBGGRR: each part a leading decimal number taken modulo 256; no comma
// gives black, a single comma gives the red part alone.
uint32_t ParseColorText(const std::string& text);

// The port number of a Com_Devices key "COM<n>" (any case, n in 1..256), or 0.
int ComDeviceKeyPort(const std::string& key);
