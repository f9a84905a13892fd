#pragma once

#include <functional>
#include <string>

class AtomicFile;

// Where a command writes its output file. A path is written through its symbolic links (the file they
// name is replaced, the links stay); "-" means standard output: the writers (which need a file they
// can create, check and rename) write into a private temporary folder, and Finish copies the file to
// standard output. That folder goes with the object, and with the process when a signal ends it.
class CliOutputFile {
public:
    // name is the command's naming rule (an extension appended); it is applied to out, or for "-" to
    // the name of the file in the temporary folder.
    using Naming = std::function<std::string(const std::string&)>;
    explicit CliOutputFile(const std::string& out, const Naming& name = {});
    ~CliOutputFile();
    CliOutputFile(const CliOutputFile&) = delete;
    CliOutputFile& operator=(const CliOutputFile&) = delete;

    // False (after a message) when the temporary folder for "-" could not be made.
    bool Ready() const { return ready_; }
    bool ToStdout() const { return toStdout_; }
    // The path to give the writer: the file that is written, the naming rule applied.
    const std::string& Path() const { return path_; }

    // Whether a new file can be put in the output's folder; false after a message with the reason.
    // Checked before the work starts, so that a long download is not made for nothing.
    bool CheckFolder() const;
    // True after a message when the output would replace the file input (the same device and inode:
    // hard and symbolic links count), which must be refused before anything is written.
    bool IsInput(const std::string& input) const;

    // Creates Path() through AtomicFile, has write fill it and puts it in place. write returns "" when
    // it did its part, else its own message; a failure of the file itself (create, write, flush,
    // rename) is printed with the system's reason, a failed create after createFailed. False after a
    // message.
    bool Write(const std::function<std::string(AtomicFile& file)>& write,
               const std::string& createFailed) const;

    // For "-": copies the file written to standard output. False after a message when that fails.
    bool Finish() const;

private:
    bool ready_ = true;
    bool toStdout_ = false;
    std::string folder_;
    std::string path_;
    int folderEntry_ = -1;  // the entries of the temporary folder and its file in AtomicFile's list
    int fileEntry_ = -1;
};
