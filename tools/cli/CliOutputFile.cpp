/*
 * Decides where a command's output file goes and checks that place before the work begins. A path
 * is used as given or after the naming rule, while - gets a private temporary folder whose file
 * Finish copies to standard output. Write creates, fills and commits the file through AtomicFile.
 * A command calls CheckFolder and IsInput, then Write, then Finish.
 */
#include "CliOutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CliOptions.h"
#include "core/model/AtomicFile.h"
#include "core/model/Texts.h"

CliOutputFile::CliOutputFile(const std::string& out, const Naming& name) {
    if (out != "-") {
        path_ = name ? name(out) : out;
        return;
    }
    toStdout_ = true;
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only access.
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorva-cli-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        CliError(pattern, std::strerror(errno));
        ready_ = false;
        return;
    }
    folder_ = pattern;
    path_ = name ? name(folder_ + "/output") : folder_ + "/output";
    // A signal between here and the destructor still leaves nothing behind: the file goes, then the folder.
    folderEntry_ = AtomicFile::Track(folder_, true);
    fileEntry_ = AtomicFile::Track(path_, false);
}

CliOutputFile::~CliOutputFile() {
    // Only the - case owns a folder. remove_all with an error_code does not throw from the
    // destructor, and the entries are untracked only after the removal.
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    AtomicFile::Untrack(fileEntry_);
    AtomicFile::Untrack(folderEntry_);
}

bool CliOutputFile::CheckFolder() const {
    if (toStdout_) return true;
    int error = 0;
    // Links are resolved first, so the folder checked is the one where the target file will be
    // replaced.
    const std::string target = AtomicFile::ResolveLinks(path_, &error);
    if (error != 0) {
        CliError(path_, std::strerror(error));
        return false;
    }
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        CliError(path_, std::strerror(EISDIR));
        return false;
    }
    const size_t slash = target.rfind('/');
    // For example, out.csv gives ., /out.csv gives /, and data/out.csv gives data.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // Creating the new file in the folder needs both write and search permission on it.
    const char* problem = nullptr;
    if (stat(folder.c_str(), &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        problem = std::strerror(ENOTDIR);
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        problem = std::strerror(errno);
    if (problem == nullptr) return true;
    CliError(folder, std::string("no file can be written there: ") + problem);
    return false;
}

bool CliOutputFile::IsInput(const std::string& input) const {
    if (toStdout_) return false;
    struct stat in {
    }, out{};
    // An output that does not exist yet cannot be the input, so a failed stat answers false.
    if (stat(input.c_str(), &in) != 0 || stat(path_.c_str(), &out) != 0) return false;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
    CliError(path_, "is the input file " + input + "; write the output to another file");
    return true;
}

bool CliOutputFile::Write(const std::function<std::string(AtomicFile& file)>& write,
                          const std::string& createFailed) const {
    AtomicFile file(path_);
    if (file.Fd() < 0) {
        CliError(path_, createFailed + ": " + std::strerror(file.Error()));
        return false;
    }
    const std::string message = write(file);
    if (!message.empty()) {
        CliError(path_, message);
        return false;
    }
    if (!file.Commit()) {
        // The message says whether a file already at the path was kept or nothing was saved.
        const TextId text =
            file.TargetExisted() ? TextId::SaveFailedExistingKept : TextId::SaveFailedNothingSaved;
        CliError(path_, FormatText(Tx(text), std::strerror(file.Error())));
        return false;
    }
    return true;
}

bool CliOutputFile::Finish() const {
    if (!toStdout_) return true;
    FILE* in = std::fopen(path_.c_str(), "rb");
    if (in == nullptr) {
        CliError(path_, std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t n;
    bool ok = true;
    // Copies in 64 KiB chunks. A short write marks the failure but the copy goes on, and the final
    // flush is checked too.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, stdout) != n) ok = false;
    std::fclose(in);
    if (std::fflush(stdout) != 0) ok = false;
    if (!ok) CliError("standard output", std::strerror(errno));
    return ok;
}
