// Permission bits that hold for the calling thread even when the tests run as root: while this object lives,
// the thread does without the capabilities that let root read and search every folder and write every file
// (they stay permitted and come back at its end). Other threads keep them.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TPermissionBitsHold {
public:
    TPermissionBitsHold() {
        if (::geteuid() != 0) {
            fHeld = true; // permission bits bind every other user already
            return;
        }
        fHeader.version = _LINUX_CAPABILITY_VERSION_3;
        fHeader.pid = 0;
        if (::syscall(SYS_capget, &fHeader, fSaved) != 0) return;
        __user_cap_data_struct lowered[2] = {fSaved[0], fSaved[1]};
        constexpr unsigned kOverrides = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;
        lowered[0].effective &= ~kOverrides;
        fHeld = ::syscall(SYS_capset, &fHeader, lowered) == 0;
        fLowered = fHeld;
    }
    ~TPermissionBitsHold() {
        if (fLowered) ::syscall(SYS_capset, &fHeader, fSaved);
    }
    TPermissionBitsHold(const TPermissionBitsHold&) = delete;
    TPermissionBitsHold& operator=(const TPermissionBitsHold&) = delete;
    // False when the capabilities could not be put aside (the test then proves nothing).
    bool Held() const { return fHeld; }

private:
    __user_cap_header_struct fHeader{};
    __user_cap_data_struct fSaved[2]{};
    bool fHeld = false;
    bool fLowered = false;
};
