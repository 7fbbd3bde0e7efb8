// BitmapToRegion: the non-transparent part of a bitmap as a region of one-row rectangles.
#include <cstring>
#include <GlobalFunc.h>

namespace {

constexpr DWORD kGrowth = 100;
constexpr DWORD kBatch = 2000;

// Rectangles collected in a movable region-data block and turned into a region every
// kBatch rectangles; the batches are joined into one result.
class RegionBatches {
public:
    ~RegionBatches() {
        if (m_block != nullptr)
            GlobalFree(m_block);
        if (m_result != nullptr)
            DeleteObject(m_result);
    }

    bool Start() {
        m_capacity = kGrowth;
        m_block = GlobalAlloc(GMEM_MOVEABLE, BlockSize());
        if (m_block == nullptr || !Lock())
            return false;
        m_data->rdh.dwSize = sizeof(RGNDATAHEADER);
        m_data->rdh.iType = RDH_RECTANGLES;
        m_data->rdh.nRgnSize = 0;
        Reset();
        return true;
    }

    bool Add(LONG left, LONG top, LONG right, LONG bottom) {
        if (m_data->rdh.nCount >= m_capacity && !Grow())
            return false;
        RGNDATAHEADER& header = m_data->rdh;
        SetRect(Rectangles() + header.nCount, left, top, right, bottom);
        header.rcBound.left = left < header.rcBound.left ? left : header.rcBound.left;
        header.rcBound.top = top < header.rcBound.top ? top : header.rcBound.top;
        header.rcBound.right = right > header.rcBound.right ? right : header.rcBound.right;
        header.rcBound.bottom = bottom > header.rcBound.bottom ? bottom : header.rcBound.bottom;
        if (++header.nCount == kBatch) {
            Flush();
            Reset();
        }
        return true;
    }

    // A batch whose region cannot be made is lost; the next one that can be made starts
    // the result if none exists yet.
    void Flush() {
        HRGN batch = ExtCreateRegion(nullptr, BlockSize(), m_data);
        if (batch == nullptr)
            return;
        if (m_result == nullptr) {
            m_result = batch;
            return;
        }
        CombineRgn(m_result, m_result, batch, RGN_OR);
        DeleteObject(batch);
    }

    HRGN TakeResult() {
        HRGN result = m_result;
        m_result = nullptr;
        return result;
    }

private:
    DWORD BlockSize() const { return sizeof(RGNDATAHEADER) + sizeof(RECT) * m_capacity; }
    RECT* Rectangles() const { return reinterpret_cast<RECT*>(m_data->Buffer); }

    bool Lock() {
        m_data = static_cast<RGNDATA*>(GlobalLock(m_block));
        return m_data != nullptr;
    }

    bool Grow() {
        GlobalUnlock(m_block);
        m_capacity += kGrowth;
        HGLOBAL grown = GlobalReAlloc(m_block, BlockSize(), GMEM_MOVEABLE);
        if (grown == nullptr) {
            m_data = nullptr;
            return false;
        }
        m_block = grown;
        return Lock();
    }

    void Reset() {
        m_data->rdh.nCount = 0;
        SetRect(&m_data->rdh.rcBound, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0);
    }

    HGLOBAL m_block = nullptr;
    RGNDATA* m_data = nullptr;
    DWORD m_capacity = 0;
    HRGN m_result = nullptr;
};

// The key and tolerance are in the layout of a 32-bit pixel value: byte c is compared with
// byte c of the pixel in memory. For each of the three bytes a table marks the values inside
// the range, from the key's byte up to the key's byte plus the tolerance's, capped at 255.
class KeyRange {
public:
    KeyRange(DWORD key, DWORD tolerance) {
        for (int c = 0; c < 3; ++c) {
            int low = (key >> (8 * c)) & 0xFF;
            int high = low + static_cast<int>((tolerance >> (8 * c)) & 0xFF);
            for (int value = 0; value < 256; ++value)
                m_inside[c][value] = value >= low && value <= high;
        }
    }

    // The fourth byte is not looked at.
    bool Transparent(const BYTE* pixel) const {
        return m_inside[0][pixel[0]] & m_inside[1][pixel[1]] & m_inside[2][pixel[2]];
    }

private:
    BYTE m_inside[3][256];
};

// Without a tolerance the three bytes must equal the key's: one comparison of the pixel value.
class ExactKey {
public:
    explicit ExactKey(DWORD key) : m_key(key & 0x00FFFFFF) {}
    bool Transparent(const BYTE* pixel) const {
        DWORD value;
        memcpy(&value, pixel, sizeof value);
        return (value & 0x00FFFFFF) == m_key;
    }

private:
    DWORD m_key;
};

// One rectangle per run of opaque pixels in each row, the top row first.
template <class Key>
bool ScanRuns(const BYTE* bits, LONG width, LONG height, LONG stride, const Key& key,
              RegionBatches& batches) {
    const BYTE* row = bits + static_cast<ptrdiff_t>(height - 1) * stride;
    for (LONG y = 0; y < height; ++y, row -= stride) {
        LONG x = 0;
        while (x < width) {
            LONG start = x;
            while (x < width && !key.Transparent(row + 4 * x))
                ++x;
            if (x > start && !batches.Add(start, y, x, y + 1))
                return false;
            ++x;
        }
    }
    return true;
}

bool ScanRuns(const BYTE* bits, LONG width, LONG height, LONG stride, DWORD keyColour,
              DWORD tolerance, RegionBatches& batches) {
    if ((tolerance & 0x00FFFFFF) == 0)
        return ScanRuns(bits, width, height, stride, ExactKey(keyColour), batches);
    return ScanRuns(bits, width, height, stride, KeyRange(keyColour, tolerance), batches);
}

} // namespace

HRGN CGlobalFunc::BitmapToRegion(HBITMAP bitmap, DWORD keyColour, DWORD tolerance) {
    if (bitmap == nullptr)
        return nullptr;
    HDC pixelsDc = CreateCompatibleDC(nullptr);
    if (pixelsDc == nullptr)
        return nullptr;
    BITMAP source = {};
    GetObjectW(bitmap, sizeof source, &source);
    BITMAPINFOHEADER header = {
        sizeof(BITMAPINFOHEADER), source.bmWidth, source.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP pixels = CreateDIBSection(pixelsDc, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pixels == nullptr) {
        DeleteDC(pixelsDc);
        return nullptr;
    }
    HGDIOBJ pixelsPrevious = SelectObject(pixelsDc, pixels);
    HDC sourceDc = CreateCompatibleDC(pixelsDc);
    if (sourceDc == nullptr) {
        SelectObject(pixelsDc, pixelsPrevious);
        DeleteObject(pixels);
        DeleteDC(pixelsDc);
        return nullptr;
    }
    BITMAP section = {};
    GetObjectW(pixels, sizeof section, &section);
    LONG stride = (section.bmWidthBytes + 3) & ~3;
    HGDIOBJ sourcePrevious = SelectObject(sourceDc, bitmap);
    BitBlt(pixelsDc, 0, 0, source.bmWidth, source.bmHeight, sourceDc, 0, 0, SRCCOPY);

    HRGN result = nullptr;
    {
        RegionBatches batches;
        if (batches.Start() && ScanRuns(static_cast<const BYTE*>(section.bmBits), section.bmWidth,
                                        section.bmHeight, stride, keyColour, tolerance, batches)) {
            batches.Flush();
            result = batches.TakeResult();
        }
    }
    SelectObject(sourceDc, sourcePrevious);
    DeleteDC(sourceDc);
    SelectObject(pixelsDc, pixelsPrevious);
    DeleteObject(pixels);
    DeleteDC(pixelsDc);
    return result;
}
