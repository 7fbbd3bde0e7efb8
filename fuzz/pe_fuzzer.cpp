// The version reader on arbitrary files: whatever the bytes, it reads nothing beyond them, and
// every value it finds lies inside the block it filled.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>
#include <afx.h>
#include <GlobalFunc.h>
#include <winver.h>

namespace {

const CString& InputPath() {
    static const CString path = [] {
        WCHAR folder[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, folder);
        // A name of its own, so that several fuzzing jobs can run side by side.
        CString name;
        name.Format(TEXT("%spe-fuzz-%08x.exe"), folder,
                    static_cast<unsigned>(std::random_device()()));
        return name;
    }();
    return path;
}

// Reads the whole value, so that the sanitizer sees a value reaching past the block.
void Touch(const std::vector<BYTE>& block, const void* value, size_t bytes) {
    const BYTE* first = static_cast<const BYTE*>(value);
    if (first < block.data() || bytes > static_cast<size_t>(block.data() + block.size() - first))
        __builtin_trap();
    volatile BYTE sum = 0;
    for (size_t i = 0; i < bytes; ++i)
        sum = sum + first[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFile file;
    if (!file.Open(InputPath(), CFile::modeCreate | CFile::modeWrite))
        return 0;
    file.Write(data, static_cast<UINT>(size));
    file.Close();
    VS_FIXEDFILEINFO fixed = {};
    CGlobalFunc::GetFileVersion(const_cast<WCHAR*>(InputPath().GetString()), &fixed);

    DWORD handle = 0;
    DWORD needed = GetFileVersionInfoSizeW(InputPath(), &handle);
    if (needed == 0)
        return 0;
    // Also a copy cut short, which must stay readable within what was copied.
    for (DWORD length : {needed, needed / 2}) {
        std::vector<BYTE> block(length);
        if (length == 0 || !GetFileVersionInfoW(InputPath(), handle, length, block.data()))
            continue;
        void* value = nullptr;
        UINT units = 0;
        if (VerQueryValueW(block.data(), TEXT("\\"), &value, &units))
            Touch(block, value, units);
        std::vector<DWORD> languages;
        if (VerQueryValueW(block.data(), TEXT("\\VarFileInfo\\Translation"), &value, &units)) {
            Touch(block, value, units);
            for (UINT i = 0; i + 4 <= units && i < 64; i += 4) {
                const BYTE* pair = static_cast<const BYTE*>(value) + i;
                languages.push_back(static_cast<DWORD>(pair[0] | pair[1] << 8) << 16 |
                                    static_cast<DWORD>(pair[2] | pair[3] << 8));
            }
        }
        languages.push_back(0x040904B0);
        for (DWORD language : languages) {
            for (const WCHAR* item : {TEXT("FileVersion"), TEXT("ProductName"), TEXT("")}) {
                CString name;
                name.Format(TEXT("\\StringFileInfo\\%08x\\%s"), language, item);
                // The length counts characters for text and bytes otherwise: at least that many
                // bytes must be there.
                if (VerQueryValueW(block.data(), name, &value, &units))
                    Touch(block, value, units);
            }
        }
    }
    return 0;
}
