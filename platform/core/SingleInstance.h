// The single-instance "mutex": an exclusive flock on a lock file named after the mutex, in the user's own
// runtime folder (Paths::RuntimeFolder). Held until the object is destroyed.
#pragma once

#include <QString>

class TSingleInstance {
public:
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;
    // False only when another instance holds the lock. A lock that cannot be made at all (no private folder)
    // proves no other instance, so it does not stop the program.
    bool Acquired() const { return !fHeldElsewhere; }

private:
    int fFd = -1;
    bool fHeldElsewhere = false;
};
