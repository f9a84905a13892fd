#pragma once

#include <string>

// Where a command writes its output file. A path is used as it is; "-" means standard output: the
// writers (which need a file they can create, check and rename) write into a private temporary
// folder, and Finish copies the file to standard output and removes the folder.
class CliOutputFile {
public:
    explicit CliOutputFile(const std::string& out);
    ~CliOutputFile();
    CliOutputFile(const CliOutputFile&) = delete;
    CliOutputFile& operator=(const CliOutputFile&) = delete;

    // False (after a message) when the temporary folder for "-" could not be made.
    bool Ready() const { return ready_; }
    bool ToStdout() const { return toStdout_; }
    // The path to give the writer.
    const std::string& Path() const { return path_; }
    // Rewrites a code-page-936 file as UTF-8 in place; false after a message.
    bool ConvertCp936ToUtf8(const std::string& written) const;
    // For "-": copies the file the writer wrote (its final name) to standard output. False after a
    // message when that fails.
    bool Finish(const std::string& written) const;

private:
    bool ready_ = true;
    bool toStdout_ = false;
    std::string folder_;
    std::string path_;
};
