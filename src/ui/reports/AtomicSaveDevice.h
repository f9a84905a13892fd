#pragma once

#include <QIODevice>
#include <string>

#include "core/model/AtomicFile.h"

// A file a Qt writer (QPdfWriter) writes through the atomic save: the bytes go to a temporary file
// beside the target, which takes the target's name only when Commit finds that every write, the
// flush and the sync succeeded. Until then an existing file of that name stays as it was, and a
// failed or abandoned save leaves nothing behind. One writer; window thread (or the command line's).
class AtomicSaveDevice : public QIODevice {
public:
    explicit AtomicSaveDevice(const std::string& path);
    ~AtomicSaveDevice() override;
    AtomicSaveDevice(const AtomicSaveDevice&) = delete;
    AtomicSaveDevice& operator=(const AtomicSaveDevice&) = delete;

    // The temporary file was created and the device is open for writing; else Error() says why.
    bool Created() const { return file_.Fd() >= 0; }
    // errno of the first failure, 0 while none.
    int Error() const { return error_ != 0 ? error_ : file_.Error(); }
    // Writes what is buffered and puts the file in place; false, with nothing replaced, on a failure.
    bool Commit();

    // The user message of a failure: "PATH: reason" when the file could not be created; else whether
    // an existing file was kept, and the reason.
    std::string CreateFailure() const;
    std::string WriteFailure() const;

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Flush();

    std::string path_;
    AtomicFile file_;
    std::string buffer_;
    int error_ = 0;
};
