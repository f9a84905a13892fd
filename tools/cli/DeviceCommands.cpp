/*
 * Implements the "ports" and "info" commands and the connection helpers that other commands share.
 * CommandLink owns a serial port and the LoggerLink built over it, using the context's settings at
 * the moment it is made. So each command first applies the edition, then the settings, then the
 * port option, and only then builds the link and reads the logger's block. ConnectForCommand and
 * PrintConnectFailure turn a failed read into the same stderr messages for every command. "info"
 * builds one property tree and prints it either as rendered text or, inside a JSON document, next
 * to the raw block values.
 */
#include "DeviceCommands.h"

#include <cstdio>
#include <string>

#include "CliOptions.h"
#include "JsonWriter.h"
#include "core/device/Commands.h"
#include "core/device/LinkFailure.h"
#include "core/device/SerialPorts.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/CodePage.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceInfoLines.h"
#include "core/model/Edition.h"
#include "core/model/LoggerChannels.h"
#include "core/model/PropertyLines.h"
#include "core/model/Texts.h"

namespace {
const char kPortsHelp[] =
    "usage: zorva-cli ports [--json] [--edition zh|en] [--settings FILE]\n"
    "\n"
    "Lists the serial ports present, one per line (UTF-8): COMn, a tab and the device path, then where\n"
    "the system has them the /dev/serial/by-id name and the USB product text; a port this user may not\n"
    "open is marked, and standard error says how to get access.\n"
    "  --json    one JSON document instead: {\"ports\":[{\"port\":N,\"name\":\"COMn\",\"path\":\"...\",\n"
    "            \"by_id\":\"...\",\"product\":\"...\",\"accessible\":true}]} (empty texts when unknown)\n";

const char kInfoHelp[] =
    "usage: zorva-cli info (--port N | --device PATH) [--json] [--edition zh|en] [--settings FILE]\n"
    "\n"
    "Connects to the logger and prints its properties as the property panel shows them, then the\n"
    "four device-information lines (UTF-8 text in the edition's language).\n"
    "  --port N        serial port number (1-32 /dev/ttyS*, 33-96 /dev/ttyUSB*, 97-160 /dev/ttyACM*)\n"
    "  --device PATH   the serial device itself\n"
    "  --edition E     zh (six channel slots, default) or en (eight)\n"
    "  --json          one JSON document (UTF-8) with stable keys instead; see zorva-cli(1)\n"
    "  --settings F    the settings file to read (default: the one beside zorva-cli, else the defaults)\n"
    "Exit status: 0 connected, 1 the logger did not answer, 2 bad arguments.\n";

// Writes one channel as a JSON object. The number is 1-based from the 0-based index, so index 2 is
// written as "number": 3. The type and the unit go out both as raw codes and as looked-up text, so
// a script can compare codes while a reader sees names.
void WriteChannel(JsonWriter& json, const DeviceParameters& block, UnitTable& units, int index) {
    const ChannelConfig channel = block.Channel(index);
    json.BeginObject();
    json.Number("number", index + 1);
    json.Number("type", channel.type);
    json.String("type_name", ChannelTypeName(channel.type));
    json.Number("unit", channel.unit);
    json.String("unit_text", units.Lookup(channel.unit));
    json.Bool("alarm_enabled", channel.alarmEnabled != 0);
    json.Tenths("alarm_lower", channel.alarmLower);
    json.Tenths("alarm_upper", channel.alarmUpper);
    json.Tenths("range_lower", channel.rangeLower);
    json.Tenths("range_upper", channel.rangeUpper);
    json.EndObject();
}

// Each line becomes {"text", "children"} and the function recurses for the children, so a leaf
// still gets an empty "children" array. The JSON nesting follows the depth of the tree exactly.
void WriteTree(JsonWriter& json, const std::vector<PropertyLine>& lines) {
    for (const PropertyLine& line : lines) {
        json.BeginObject();
        json.String("text", line.text);
        json.BeginArray("children");
        WriteTree(json, line.children);
        json.EndArray();
        json.EndObject();
    }
}

// The logger's block as JSON: raw codes and numbers for scripts, plus the panel's texts.
std::string InfoJson(DeviceParameters& block, UnitTable& units, const std::vector<PropertyLine>& tree) {
    JsonWriter json;
    json.BeginObject();
    // Only the Chinese edition reports "zh"; any other edition reports "en".
    json.String("edition", CurrentEdition() == Edition::Chinese ? "zh" : "en");
    // The name fields are code-page bytes in the block. They go through DecodeAnsi before being
    // written as JSON strings.
    json.String("user_name", DecodeAnsi(block.NameBytes(DeviceParameters::kUserName)));
    json.String("title", DecodeAnsi(block.NameBytes(DeviceParameters::kTitle)));
    json.Number("work_status", block.WorkStatus());
    json.Number("record_mode", block.RecordMode());
    json.Number("start_mode", block.StartMode());
    json.Number("stop_mode", block.StopMode());
    json.Number("stop_cause", block.StopCause());
    json.Number("display_refresh", block.DisplayRefresh());
    json.Number("record_interval_seconds", block.RecordInterval());
    json.Number("record_count", block.RecordCount());
    json.Number("stop_count", block.StopCount());
    // The cast hands Number a long long, whatever type RemainingRecordTime returns.
    json.Number("remaining_seconds", static_cast<long long>(block.RemainingRecordTime()));
    json.String("record_start_time", block.DateTime(DeviceParameters::kRecordStartTime).Format());
    json.String("timed_start_time", block.DateTime(DeviceParameters::kTimedStartTime).Format());
    json.String("timed_stop_time", block.DateTime(DeviceParameters::kTimedStopTime).Format());
    json.Number("channel_mask", block.ChannelMask());
    json.BeginArray("channels");
    // Only channels in the block's EnabledChannels list get an entry. channel_mask above still
    // carries every bit, so a script can see the slots that are not listed.
    for (int index : block.EnabledChannels()) WriteChannel(json, block, units, index);
    json.EndArray();
    json.BeginObject("device");
    json.String("model", DecodeAnsi(block.Model()));
    json.String("serial_number", DecodeAnsi(block.SerialNumber()));
    json.Number("storage_capacity", block.StorageCapacity());
    json.Tenths("firmware", block.Firmware());
    json.EndObject();
    json.BeginArray("properties");
    // This is the same tree the text output renders, so both forms agree line for line.
    WriteTree(json, tree);
    json.EndArray();
    json.EndObject();
    return json.Text();
}
}  // namespace

// The header declares port before link, so port is constructed first and the link can be built
// over it. Com_Devices is set on the port after the link exists, before any exchange is made.
CommandLink::CommandLink(const DeviceContext& context) : link(port, LinkSettingsOf(context)) {
    port.SetComDevices(context.comDevices);
}

// The fixed connect-failed text is always printed. The cause line follows only when
// LinkFailureLine gives a non-empty text for the failure kept by LastLinkFailure.
void PrintConnectFailure() {
    std::fprintf(stderr, "%s\n", Tx(TextId::ConnectFailed));
    const std::string cause = LinkFailureLine(LastLinkFailure());
    if (!cause.empty()) std::fprintf(stderr, "zorva-cli: %s\n", cause.c_str());
}

// Rebuilding the channel list from the mask right after the read lets later steps walk the same
// enabled channels the property panel would. The edition notice is only a warning: the connect
// still succeeds.
bool ConnectForCommand(const LoggerLink& link, DeviceContext& context) {
    if (!ReadDeviceState(link, context.deviceParameters)) {
        PrintConnectFailure();
        return false;
    }
    context.deviceParameters.RebuildEnabledChannels();
    const std::string notice = LoggerBeyondEditionNotice(context.deviceParameters.ChannelMask());
    if (!notice.empty())
        std::fprintf(stderr, "zorva-cli: %s (--edition en reads every channel)\n", notice.c_str());
    return true;
}

int RunPortsCommand(int argc, char** argv) {
    // "ports" takes no --port or --device. The settings are still applied before enumeration,
    // because EnumerateSerialPorts fills context.portList from the context.
    CliOptions options(argc, argv, 2, {{"--json", false}, {"--edition", true}, {"--settings", true}});
    if (int code = FinishOptions(options, "ports", kPortsHelp); code >= 0) return code;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    if (!ApplySettingsOption(options, context)) return kExitUsage;
    EnumerateSerialPorts(context);
    // The JSON branch returns before the text branch runs. It reports access through "accessible"
    // and never prints the permission hint on stderr.
    if (options.Has("--json")) {
        JsonWriter json;
        json.BeginObject();
        json.BeginArray("ports");
        for (int port : context.portList) {
            const std::string path = DevicePathForPort(context, port);
            const SerialPortDetails details = DescribeSerialPort(path);
            json.BeginObject();
            json.Number("port", port);
            json.String("name", "COM" + std::to_string(port));
            json.String("path", path);
            json.String("by_id", details.byIdName);
            json.String("product", details.product);
            json.Bool("accessible", details.accessible);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        std::fputs(json.Text().c_str(), stdout);
        return kExitOk;
    }
    // An empty list prints this line on stdout and still exits 0.
    if (context.portList.empty()) std::puts("no serial ports found");
    bool someRefused = false;
    for (int port : context.portList) {
        const std::string path = DevicePathForPort(context, port);
        const SerialPortDetails details = DescribeSerialPort(path);
        std::string line = "COM" + std::to_string(port) + "\t" + path;
        if (!details.byIdName.empty()) line += "\t" + details.byIdName;
        if (!details.product.empty()) line += "\t" + details.product;
        // Each refused port is marked on its own line. The hint on how to get access is printed
        // once after the whole list, however many ports were refused.
        if (!details.accessible) {
            line += std::string("\t(") + Tx(TextId::LinkPortNoAccess) + ")";
            someRefused = true;
        }
        std::printf("%s\n", line.c_str());
    }
    if (someRefused) std::fprintf(stderr, "zorva-cli: %s\n", Tx(TextId::LinkNoPermission));
    return kExitOk;
}

int RunInfoCommand(int argc, char** argv) {
    CliOptions options(
        argc, argv, 2,
        {{"--port", true}, {"--device", true}, {"--edition", true}, {"--json", false}, {"--settings", true}});
    if (int code = FinishOptions(options, "info", kInfoHelp); code >= 0) return code;
    if (!options.Positionals().empty()) {
        CliError("info takes no file or word: '" + options.Positionals().front() + "'");
        return kExitUsage;
    }
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    // The settings come before the port option, since the port is resolved against the context
    // those settings fill.
    if (!ApplySettingsOption(options, context) || !ApplyPortOption(options, context)) return kExitUsage;

    CommandLink device(context);
    // "info" reads the block directly rather than through ConnectForCommand. No channel list is
    // rebuilt here and no edition notice is printed.
    if (!ReadDeviceState(device.link, context.deviceParameters)) {
        PrintConnectFailure();
        return kExitFailure;
    }
    // The tree is built once and feeds whichever output form was asked for.
    const auto tree = BuildPropertyTree(1, context.deviceParameters, context.units);
    if (options.Has("--json")) {
        std::fputs(InfoJson(context.deviceParameters, context.units, tree).c_str(), stdout);
        return kExitOk;
    }
    std::fputs(RenderPropertyTree(tree).c_str(), stdout);
    for (const auto& line : DeviceInfoLines(context.deviceParameters)) std::printf("%s\n", line.c_str());
    return kExitOk;
}
