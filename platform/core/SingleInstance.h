// The single-instance "mutex": an exclusive flock on a lock file named after the mutex, in
// $XDG_RUNTIME_DIR (else the temporary root). Held until the object is destroyed.
#pragma once

#include <QString>

class TSingleInstance {
public:
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;
    // True when this process holds the lock (no other instance holds it).
    bool Acquired() const { return fFd >= 0 && fAcquired; }

private:
    int fFd = -1;
    bool fAcquired = false;
};
