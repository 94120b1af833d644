// A full disk for tests: while this object lives, files of this process cannot grow past a few bytes (a
// file-size limit binds root too), and the signal such a write raises is ignored so the write just fails.
#pragma once

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        fSet = getrlimit(RLIMIT_FSIZE, &fOld) == 0;
        if (!fSet) return;
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = fOld;
        small.rlim_cur = bytes;
        fSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    // False when the limit could not be set (the test then proves nothing).
    bool Set() const { return fSet; }

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = SIG_DFL;
    bool fSet = false;
};
