#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Header-only: the request frames the emulator wrote with --request-log FILE, in arrival order.
inline std::vector<std::vector<uint8_t>> ReadRequestLog(const std::string& path) {
    std::vector<std::vector<uint8_t>> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<uint8_t> frame;
        std::istringstream hex(line);
        for (std::string byte; hex >> byte;)
            frame.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
        if (!frame.empty()) frames.push_back(std::move(frame));
    }
    return frames;
}

// The payloads (bytes between the length field and the checksum) of the logged requests of one command.
inline std::vector<std::vector<uint8_t>> LoggedPayloads(const std::string& path, uint8_t command) {
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& frame : ReadRequestLog(path))
        if (frame.size() >= 7 && frame[2] == command)
            payloads.emplace_back(frame.begin() + 5, frame.end() - 2);
    return payloads;
}
