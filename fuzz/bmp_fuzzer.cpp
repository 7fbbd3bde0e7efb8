// LoadBMPImage on arbitrary files: whatever the bytes, it reads nothing beyond them.
#include <cstddef>
#include <cstdint>
#include <random>
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

const CString& InputPath() {
    static const CString path = [] {
        WCHAR folder[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, folder);
        // A name of its own, so that several fuzzing jobs can run side by side.
        CString name;
        name.Format(TEXT("%sbmp-fuzz-%08x.bmp"), folder,
                    static_cast<unsigned>(std::random_device()()));
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFile file;
    if (!file.Open(InputPath(), CFile::modeCreate | CFile::modeWrite))
        return 0;
    file.Write(data, static_cast<UINT>(size));
    file.Close();
    CBitmap bitmap;
    CPalette palette;
    CGlobalFunc::LoadBMPImage(InputPath(), bitmap, &palette);
    CBitmap plain;
    CGlobalFunc::LoadBMPImage(InputPath(), plain, nullptr);
    return 0;
}
