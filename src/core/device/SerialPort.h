#pragma once

#include <map>
#include <string>
#include <utility>

#include "core/device/SerialTransport.h"

// The serial port on POSIX termios, opened exclusively and raw for one transaction attempt at a
// time. No lock of its own: one transaction drives it; only the run flag crosses threads.
class CSerialPort : public SerialTransport {
public:
    CSerialPort() = default;
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Port numbers 1..256, mapped to a device path through the Com_Devices entries given here.
    // Set by the owner while no transaction runs.
    void SetComDevices(std::map<int, std::string> comDevices) { comDevices_ = std::move(comDevices); }
    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override;
    // The link's device path, so that the settings a worker copied decide the device, not this
    // port's map at the moment of opening.
    bool OpenLink(const LinkSettings& link) override;
    // Opens a device path directly (the port number recorded is 0).
    bool OpenPath(const std::string& path, int baudRate, char parity, int dataBits, int stopBits);
    void Close() override;
    int Write(const uint8_t* bytes, int count) override;
    int BytesAvailable() override;
    int Read(int count, uint8_t* destination) override;
    // poll(2) on the descriptor; false at once when the port is closed.
    bool WaitReadable(int timeoutMs) override;
    // EACCES, ENOENT, EBUSY (held by another program, by its lock or its TIOCEXCL), ENOTTY (not a
    // terminal), EINVAL (line settings refused) or the system's errno of the failed step.
    int OpenError() const override { return openError_; }
    std::string OpenErrorPath() const override { return openErrorPath_; }

    bool IsOpen() const { return fd_ >= 0; }
    int PortNumber() const { return portNumber_; }

private:
    bool Fail(int error, const std::string& path);

    int fd_ = -1;
    int portNumber_ = 0;
    int openError_ = 0;
    std::string openErrorPath_;
    std::map<int, std::string> comDevices_;
};
