#pragma once

#include <string>

// One running program per user and name, like a named mutex of the login session: an flock'ed file
// in a folder only the user can enter, and beside it the socket on which later starts of the same
// user reach the running program. The kernel drops the flock when the process ends, however it
// ends, so a killed program never blocks the next start; its socket file is replaced then.
// Another user's lock and socket live in that user's folder: they never meet ours.
class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // True when this object now holds the name and listens on its socket. False when another
    // start of this user holds it (HeldElsewhere()) or when no private folder or socket can be had
    // (Problem() says why).
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const { return listener_ >= 0; }
    bool HeldElsewhere() const { return heldElsewhere_; }
    const std::string& Problem() const { return problem_; }
    // The listening socket (non-blocking), for the channel that takes hand-overs; -1 when not held.
    int Handle() const { return listener_; }

    // The user's private folder: "zorva-record" in $XDG_RUNTIME_DIR when that is the user's own,
    // else /tmp/zorva-record-<uid>; created 0700, refused unless it is a real folder of the user
    // that nobody else can enter. Empty (and problem set) when neither will do.
    static std::string UserFolder(std::string* problem = nullptr);
    // The socket of the name in the user's folder; empty when there is no folder.
    static std::string SocketPath(const std::string& name);
    // True while some process (this one included) holds the name's lock.
    static bool IsHeld(const std::string& name);

private:
    int lockFile_ = -1;
    int listener_ = -1;
    std::string socketPath_;
    bool heldElsewhere_ = false;
    std::string problem_;
};
