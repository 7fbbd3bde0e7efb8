/*
 * Keeps one progress line on stderr, redrawn in place by returning to its start. Advance and Step
 * add to the totals and let Draw decide whether to repaint; Report clears the line, writes a
 * lasting message and draws it again. Finish clears it and switches drawing off for good, while
 * m_width remembers how much must be blanked.
 */
#include "progress.h"
#include <cstdio>
#include <string>
#include "console.h"

namespace {

CString Size(ULONGLONG bytes) {
    CString text;
    CGlobalFunc::GetSizeStrFromLONG(bytes, text);
    return text;
}

} // namespace

Progress::Progress(bool shown, size_t files, ULONGLONG bytes)
    : m_shown(shown), m_files(files), m_bytes(bytes) {}

void Progress::Advance(ULONGLONG bytes) {
    m_bytesDone += bytes;
    Draw(false);
}

void Progress::Step(ULONGLONG bytes) {
    ++m_filesDone;
    m_bytesDone += bytes;
    // The last file forces a repaint, which the time limit in Draw might otherwise swallow.
    Draw(m_filesDone == m_files);
}

void Progress::Report(const CString& line) {
    Clear();
    std::string text = Utf8(line) + "\n";
    std::fputs(text.c_str(), stderr);
    Draw(true);
}

void Progress::Finish() {
    Clear();
    m_shown = false;
}

void Progress::Clear() {
    if (!m_shown || m_width == 0)
        return;
    // Prints m_width spaces between two carriage returns.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_width), "");
    std::fflush(stderr);
    m_width = 0;
}

void Progress::Draw(bool now) {
    if (!m_shown)
        return;
    Clock::time_point time = Clock::now();
    if (!now && time - m_drawn < std::chrono::milliseconds(100))
        return;
    m_drawn = time;
    constexpr int kBar = 20;
    // Bytes measure progress if there are any, otherwise files; with neither the bar is full. 25
    // of 100 bytes gives 5 of the 20 marks.
    double part = m_bytes > 0   ? static_cast<double>(m_bytesDone) / static_cast<double>(m_bytes)
                  : m_files > 0 ? static_cast<double>(m_filesDone) / static_cast<double>(m_files)
                                : 1.0;
    int filled = static_cast<int>(part * kBar);
    double seconds = std::chrono::duration<double>(time - m_start).count();
    CString line;
    line.Format(TEXT("[%s%s] %zu/%zu files  %s of %s"), CString(TEXT('#'), filled).GetString(),
                CString(TEXT('.'), kBar - filled).GetString(), m_filesDone, m_files,
                Size(m_bytesDone).GetString(), Size(m_bytes).GetString());
    // Waits for a steadier rate and keeps the divisor below from being zero. The factor 1e7 turns
    // seconds into 100-ns units: 50 MB left at 10 MB/s is 50,000,000.
    if (seconds > 0.5 && m_bytesDone > 0) {
        double rate = static_cast<double>(m_bytesDone) / seconds;
        CString left;
        CGlobalFunc::SetLongTimeToString(
            left, TEXT(":"),
            static_cast<ULONGLONG>(static_cast<double>(m_bytes - m_bytesDone) / rate * 1e7));
        line.AppendFormat(TEXT("  %s/s  %s left"), Size(static_cast<ULONGLONG>(rate)).GetString(),
                          left.GetString());
    }
    std::string text = Utf8(line);
    size_t width = text.size();
    // Spaces cover what a longer earlier line left behind.
    if (width < m_width)
        text.append(m_width - width, ' ');
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
    m_width = std::max(width, m_width);
}
