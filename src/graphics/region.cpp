// BitmapToRegion: the non-transparent part of a bitmap as a region of one-row rectangles.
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

struct ChannelRange {
    BYTE low;
    BYTE high;
};

// The key and tolerance are in the layout of a 32-bit pixel value: byte c is compared with
// byte c of the pixel in memory.
ChannelRange RangeOf(DWORD key, DWORD tolerance, int channel) {
    int low = (key >> (8 * channel)) & 0xFF;
    int high = low + static_cast<int>((tolerance >> (8 * channel)) & 0xFF);
    return ChannelRange{static_cast<BYTE>(low), static_cast<BYTE>(high > 255 ? 255 : high)};
}

bool Transparent(const BYTE* pixel, const ChannelRange* ranges) {
    for (int c = 0; c < 3; ++c)
        if (pixel[c] < ranges[c].low || pixel[c] > ranges[c].high)
            return false;
    return true;
}

// One rectangle per run of opaque pixels in each row, the top row first.
bool ScanRuns(const BYTE* bits, LONG width, LONG height, LONG stride, const ChannelRange* ranges,
              RegionBatches& batches) {
    const BYTE* row = bits + static_cast<ptrdiff_t>(height - 1) * stride;
    for (LONG y = 0; y < height; ++y, row -= stride) {
        LONG x = 0;
        while (x < width) {
            LONG start = x;
            while (x < width && !Transparent(row + 4 * x, ranges))
                ++x;
            if (x > start && !batches.Add(start, y, x, y + 1))
                return false;
            ++x;
        }
    }
    return true;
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

    ChannelRange ranges[3] = {RangeOf(keyColour, tolerance, 0), RangeOf(keyColour, tolerance, 1),
                              RangeOf(keyColour, tolerance, 2)};
    HRGN result = nullptr;
    {
        RegionBatches batches;
        if (batches.Start() && ScanRuns(static_cast<const BYTE*>(section.bmBits), section.bmWidth,
                                        section.bmHeight, stride, ranges, batches)) {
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
