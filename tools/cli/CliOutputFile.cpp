#include "CliOutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliOptions.h"
#include "model/CodePage.h"

CliOutputFile::CliOutputFile(const std::string& out) : path_(out) {
    if (out != "-") return;
    toStdout_ = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorva-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        CliError(pattern, std::strerror(errno));
        ready_ = false;
        return;
    }
    folder_ = pattern;
    path_ = folder_ + "/output";
}

CliOutputFile::~CliOutputFile() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool CliOutputFile::ConvertCp936ToUtf8(const std::string& written) const {
    std::ifstream in(written, std::ios::binary);
    const bool opened = in.is_open();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string text = DecodeCp936(bytes);
    std::ofstream rewritten(written, std::ios::binary | std::ios::trunc);
    rewritten.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!opened || !rewritten.flush()) {
        CliError(written, "cannot rewrite the export as UTF-8");
        return false;
    }
    return true;
}

bool CliOutputFile::Finish(const std::string& written) const {
    if (!toStdout_) return true;
    FILE* in = std::fopen(written.c_str(), "rb");
    if (in == nullptr) {
        CliError(written, std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, stdout) != n) ok = false;
    std::fclose(in);
    if (std::fflush(stdout) != 0) ok = false;
    if (!ok) CliError("standard output", std::strerror(errno));
    return ok;
}
