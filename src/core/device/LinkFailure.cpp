/*
 * Keeps a per-thread record of the last link failure and turns it into text. LinkFailureKindOf
 * groups errno values into kinds; SetLastLinkFailure and LastLinkFailure copy the record in and
 * out of thread-local storage, so a failure on one worker never shows on another thread.
 * LinkFailureReason renders a kind through the text table, falling back to the system error text
 * for Other, and LinkFailureLine prefixes the port's name.
 */
#include "core/device/LinkFailure.h"

#include <cerrno>
#include <cstring>

#include "core/model/Texts.h"

namespace {
// Each thread starts with a default record of kind None.
thread_local LinkFailure t_lastFailure;
}  // namespace

LinkFailureKind LinkFailureKindOf(int error) {
    switch (error) {
        case 0:
            return LinkFailureKind::None;
        case EACCES:
        case EPERM:
        case EROFS:
            return LinkFailureKind::NoPermission;
        case ENOENT:
        case ENXIO:
        case ENOTDIR:
            return LinkFailureKind::Missing;
        case EBUSY:
        // EWOULDBLOCK is counted as busy, as a non-blocking attempt on a port held elsewhere
        // reports it.
        case EWOULDBLOCK:
            return LinkFailureKind::Busy;
        case ENOTTY:
        case EISDIR:
            return LinkFailureKind::NotSerialPort;
        case ENODEV:
            return LinkFailureKind::NoDevicePath;
        case EINVAL:
            return LinkFailureKind::LineSettings;
        default:
            return LinkFailureKind::Other;
    }
}

LinkFailure LastLinkFailure() {
    return t_lastFailure;
}

void SetLastLinkFailure(const LinkFailure& failure) {
    t_lastFailure = failure;
}

std::string LinkFailureReason(const LinkFailure& failure) {
    switch (failure.kind) {
        case LinkFailureKind::None:
            return "";
        case LinkFailureKind::NoPermission:
            return Tx(TextId::LinkNoPermission);
        case LinkFailureKind::Missing:
            return Tx(TextId::LinkMissing);
        case LinkFailureKind::Busy:
            return Tx(TextId::LinkBusy);
        case LinkFailureKind::NotSerialPort:
            return Tx(TextId::LinkNotSerialPort);
        case LinkFailureKind::NoDevicePath:
            return Tx(TextId::LinkNoDevicePath);
        case LinkFailureKind::LineSettings:
            return Tx(TextId::LinkLineSettings);
        case LinkFailureKind::NoValidReply:
            return Tx(TextId::LinkNoValidReply);
        case LinkFailureKind::Other:
            break;
    }
    // Other, and any value outside the listed kinds, falls through to the system text of the
    // stored errno.
    return std::strerror(failure.error);
}

std::string LinkFailureLine(const LinkFailure& failure) {
    if (failure.kind == LinkFailureKind::None) return "";
    // With no path, port 3 gives "COM3: " followed by the reason.
    const std::string name = failure.path.empty() ? "COM" + std::to_string(failure.port) : failure.path;
    return name + ": " + LinkFailureReason(failure);
}
