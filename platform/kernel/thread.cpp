// The calling process and thread, waiting, and the system's tick count.
#include <cerrno>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>
#include <windows.h>

DWORD WINAPI GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD WINAPI GetCurrentThreadId() {
    // The system call is made once per thread, at its first use here.
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

void WINAPI Sleep(DWORD milliseconds) {
    // pause returns after each handled signal, so it is repeated forever.
    if (milliseconds == INFINITE) {
        for (;;)
            pause();
    }
    timespec rest = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the time left in rest, so an interrupted sleep resumes with the remainder.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

DWORD WINAPI GetTickCount() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}
