/*
 * Forks a child that opens the port through the context's device mapping and reports the outcome
 * in one byte on a ready pipe. The child then blocks on a release pipe until the parent closes its
 * end. The constructor waits for that byte, so Holds is settled once it returns. Release closes
 * the release pipe and reaps the child.
 */
#include "support/PortHolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/device/SerialPort.h"
#include "core/model/DeviceContext.h"

PortHolder::PortHolder(const DeviceContext& context, int port) {
    int ready[2];
    int release[2];
    // If either pipe cannot be made, there is no child and Holds stays false.
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::close(release[1]);
        CSerialPort holder;
        holder.SetComDevices(context.comDevices);
        const char ok = holder.Open(port, 115200, 'n', 8, 1) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        char ignored;
        // The child closed its own write end first, so this read returns 0 only when the parent
        // closes release_.
        while (::read(release[0], &ignored, 1) > 0) {
        }
        holder.Close();
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // A child that dies before writing makes this read return 0, which leaves Holds false.
    if (child_ > 0 && ::read(ready[0], &ok, 1) == 1) holds_ = ok == 1;
    ::close(ready[0]);
}

PortHolder::~PortHolder() {
    Release();
}

void PortHolder::Release() {
    if (release_ >= 0) {
        ::close(release_);
        release_ = -1;
    }
    // Without a child, as after a failed fork, there is nothing to wait for.
    if (child_ <= 0) return;
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
}
