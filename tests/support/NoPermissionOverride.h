// Takes from the calling thread, for as long as it lives, the capabilities that let root past
// file permissions, so that a test run as root meets "permission denied" where a user does.
// Capabilities belong to a thread: the other threads keep theirs, and they come back when
// it ends. Without root it changes nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mosaikon::testing {

class NoPermissionOverride {
public:
    NoPermissionOverride() {
        if (!Get(saved_))
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        changed_ = Set(lowered);
    }
    ~NoPermissionOverride() {
        if (changed_)
            Set(saved_);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
    static bool Get(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

} // namespace mosaikon::testing
