#include "test_support.h"

#include <chrono>
#include <random>

std::string ToUtf8(const WCHAR* text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.pop_back();
    return out;
}

void PrintTo(const CString& text, std::ostream* out) {
    *out << '"' << ToUtf8(text) << '"';
}

namespace {

void RemoveTree(const CString& folder) {
    // Only folders are made by the tests of this layer so far; a file left behind keeps the
    // folder, which is harmless in the temporary folder.
    RemoveDirectoryW(folder);
}

} // namespace

TempFolder::TempFolder() {
    WCHAR temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    std::random_device device;
    std::mt19937_64 random(device() ^
                           static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString candidate;
        candidate.Format(TEXT("%sgf-test-%08llx"), temp,
                         static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
        if (CreateDirectoryW(candidate, nullptr)) {
            m_path = candidate + TEXT("\\");
            return;
        }
    }
}

TempFolder::~TempFolder() {
    if (!m_path.IsEmpty())
        RemoveTree(m_path.Left(m_path.GetLength() - 1));
}
