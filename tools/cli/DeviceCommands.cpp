#include "DeviceCommands.h"

#include <cstdio>
#include <string>

#include "CliOptions.h"
#include "device/Commands.h"
#include "device/LinkFailure.h"
#include "device/SerialPorts.h"
#include "model/DeviceContext.h"
#include "model/DeviceInfoLines.h"
#include "model/PropertyLines.h"
#include "model/Texts.h"

void PrintConnectFailure() {
    std::fprintf(stderr, "%s\n", Tx(TextId::ConnectFailed));
    const std::string cause = LinkFailureLine(LastLinkFailure());
    if (!cause.empty()) std::fprintf(stderr, "zorva-cli: %s\n", cause.c_str());
}

int RunPortsCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2);
    if (!ApplyEditionOption(options)) return 2;
    DeviceContext& context = GetDeviceContext();
    EnumerateSerialPorts(context);
    if (context.portList.empty()) std::puts("no serial ports found");
    bool someRefused = false;
    for (int port : context.portList) {
        const std::string path = DevicePathForPort(context, port);
        const SerialPortDetails details = DescribeSerialPort(path);
        std::string line = "COM" + std::to_string(port) + "\t" + path;
        if (!details.byIdName.empty()) line += "\t" + details.byIdName;
        if (!details.product.empty()) line += "\t" + details.product;
        if (!details.accessible) {
            line += std::string("\t(") + Tx(TextId::LinkPortNoAccess) + ")";
            someRefused = true;
        }
        std::printf("%s\n", line.c_str());
    }
    if (someRefused) std::fprintf(stderr, "zorva-cli: %s\n", Tx(TextId::LinkNoPermission));
    return 0;
}

int RunInfoCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2);
    if (!options.Error().empty()) {
        std::fprintf(stderr, "zorva-cli: %s\n", options.Error().c_str());
        return 2;
    }
    if (!ApplyEditionOption(options) || !ApplyPortOption(options)) return 2;

    DeviceContext& context = GetDeviceContext();
    if (!ReadDeviceState(context.deviceParameters)) {
        PrintConnectFailure();
        return 1;
    }
    const auto tree = BuildPropertyTree(1, context.deviceParameters, context.units);
    std::fputs(RenderPropertyTree(tree).c_str(), stdout);
    for (const auto& line : DeviceInfoLines(context.deviceParameters)) std::printf("%s\n", line.c_str());
    return 0;
}
