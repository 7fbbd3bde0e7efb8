/*
 * Reads the clock and converts times to local time with the host's C library, refusing times
 * outside the Windows range; each thread has its own result, overwritten by its next conversion.
 */
#include <cerrno>
#include <ctime>
#include <windows.h>

namespace {
// 3000-12-31 23:59:59 UTC, the last time the Windows 64-bit time functions accept.
constexpr __time64_t kLatestTime = 32535215999LL;
} // namespace

struct tm* _localtime64(const __time64_t* time) {
    thread_local struct tm result;
    if (time == nullptr || *time < 0 || *time > kLatestTime) {
        errno = EINVAL;
        return nullptr;
    }
    time_t value = static_cast<time_t>(*time);
    return localtime_r(&value, &result);
}

__time64_t _time64(__time64_t* time) {
    __time64_t now = static_cast<__time64_t>(::time(nullptr));
    if (time != nullptr)
        *time = now;
    return now;
}
