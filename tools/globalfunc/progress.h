// The progress of a long command on standard error: on a terminal a bar that redraws in place
// (files and bytes done, rate, time left); elsewhere nothing but the lines reported.
#pragma once

#include <chrono>
#include <GlobalFunc.h>

class Progress {
public:
    Progress(bool shown, size_t files, ULONGLONG bytes);
    ~Progress() { Finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Bytes of the file under way done.
    void Advance(ULONGLONG bytes);
    // One more file done, with the bytes of it not yet shown.
    void Step(ULONGLONG bytes);
    // A line of its own on standard error, the bar drawn again below it.
    void Report(const CString& line);
    // Removes the bar.
    void Finish();

private:
    void Draw(bool now);
    void Clear();

    using Clock = std::chrono::steady_clock;
    bool m_shown;
    size_t m_files, m_filesDone = 0;
    ULONGLONG m_bytes, m_bytesDone = 0;
    Clock::time_point m_start = Clock::now(), m_drawn{};
    size_t m_width = 0; // of the bar on the screen
};
