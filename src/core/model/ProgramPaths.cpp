/*
 * Works out, from the executable's folder and the environment, where the settings file, its
 * template and the skin folder live, using stat checks alone until PrepareSettingsFile. That call
 * creates the settings directory and copies the template in. ChooseSettingsDirectory and
 * FindSettingsTemplate are meant to run first; the settings directory and template they produce
 * are stored in the context that PrepareSettingsFile reads. Every folder path handed back ends
 * with '/', so callers append file names directly.
 */
#include "core/model/ProgramPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#ifndef ZORVA_DATA_RELATIVE
// Relative to the program directory, which already ends with '/', so it is joined without a
// separator; the build may override it.
#define ZORVA_DATA_RELATIVE "../share/zorva-record/"
#endif

namespace {

constexpr char kApplicationFolder[] = "zorva-record";

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeDirectories(const std::string& path) {
    if (path.empty() || IsDirectory(path)) return true;
    // Searches from the second-to-last character, so a trailing slash is skipped: "/home/u/cfg/"
    // finds the slash at 7 and recurses into "/home/u".
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    // The slash > 0 test stops recursion at a root-level folder such as "/x", whose parent would
    // be the empty string.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
    // EEXIST counts as success, so a folder created by someone else between the check and mkdir is
    // accepted.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

}  // namespace

std::string InstalledDataDirectory(const std::string& programDirectory) {
    return WithSlash(programDirectory + ZORVA_DATA_RELATIVE);
}

std::string ChooseSettingsDirectory(const std::string& programDirectory, const std::string& editionName) {
    const bool portable =
        IsFile(programDirectory + kSettingsFileName) || IsDirectory(programDirectory + kDefaultSkinFolder);
    // A read-only portable folder falls through to the per-user folder; FindSettingsTemplate then
    // supplies the folder's own file as the template.
    if (portable && ::access(programDirectory.c_str(), W_OK) == 0) return programDirectory;
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, and an unset or empty HOME falls back to the current
    // directory.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    // With XDG_CONFIG_HOME unset, HOME=/home/u and edition "std", this gives "/home/u/.config/" +
    // the application folder + "/std/".
    return WithSlash(base) + kApplicationFolder + "/" + editionName + "/";
}

std::string FindSettingsTemplate(const std::string& programDirectory) {
    // Checked in order, and the first regular file wins: the portable settings file, then the
    // shipped defaults beside the executable, then those in the installed data folder.
    for (const std::string& path :
         {programDirectory + kSettingsFileName, programDirectory + kDefaultSettingsFileName,
          InstalledDataDirectory(programDirectory) + kDefaultSettingsFileName})
        if (IsFile(path)) return path;
    return std::string();
}

std::string ResolveSkinFolder(const std::string& programDirectory, const std::string& skinFolder) {
    // The result stays relative, because the skin loaders join it to the program directory
    // themselves.
    if (IsDirectory(programDirectory + skinFolder)) return skinFolder;
    const std::string installed = std::string(ZORVA_DATA_RELATIVE) + skinFolder;
    return IsDirectory(programDirectory + installed) ? installed : skinFolder;
}

std::string PrepareSettingsFile(const DeviceContext& context) {
    const std::string directory =
        context.settingsDirectory.empty() ? context.programDirectory : context.settingsDirectory;
    const std::string path = directory + kSettingsFileName;
    // An existing settings file is never overwritten by the template.
    if (IsFile(path)) return path;
    MakeDirectories(directory);
    // Only into an empty place: writing into a FIFO found there would wait for a reader for ever.
    const bool vacant = ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
    // With no template, only the directory is made; the file itself is left for the first write to
    // create.
    if (vacant && !context.settingsTemplate.empty()) CopyFile(context.settingsTemplate, path);
    return path;
}
