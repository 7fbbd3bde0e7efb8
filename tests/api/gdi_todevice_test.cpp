// Packed pixels drawn straight onto a DC: which scan lines SetDIBitsToDevice takes from a buffer
// of some of them, where StretchDIBits' source rectangle lies, and what both return.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// A BITMAPINFO declares room for one colour only. This has the same layout with the full table of
// 256 that an 8-bit picture may use, so a pointer to it can be cast to BITMAPINFO*.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// An 8-bit header whose table maps each index i to the grey of level i. A positive height means
// the first row in memory is the bottom one, a negative height that it is the top one.
Info GreyInfo(int width, int height) {
    // Zeroing also sets biCompression to BI_RGB and biClrUsed to 0, which for 8 bits means that
    // all 256 colours are present.
    Info info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    for (int i = 0; i < 256; ++i)
        info.colours[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return info;
}

TEST(DibsToDevice, PlaceTheScanLinesOfTheSourceRectangle) {
    // The target is a top-down 4 x 8 section; buffer row k holds 10 + k, shown as the letter
    // 'a' + k, and '.' is a pixel left alone. Source rectangles count scan lines from the
    // bottom of the picture.
    struct {
        // Picks the function under test; the fields that belong to the other one are 0 in the
        // table.
        bool stretch; // StretchDIBits, else SetDIBitsToDevice
        // Negative for a top-down picture. That reverses the order of the rows in the buffer, but
        // source positions still count from the bottom: with height -8, a StretchDIBits source of
        // 4 lines from 0 takes the rows e to h.
        int height;   // of the picture
        // A negative targetHeight mirrors the drawing: y 7 with height -8 covers the rows 7 up to
        // 0, with the picture upside down.
        int x, y, width, targetHeight, sourceX, sourceY;
        UINT start, lines;             // SetDIBitsToDevice's buffer
        int sourceWidth, sourceHeight; // StretchDIBits' source rectangle
        // StretchDIBits gives the height of the whole picture, however few lines it draws.
        // SetDIBitsToDevice counts the buffer's lines up to the top of the source rectangle,
        // including those below it that are not drawn: 4 lines from sourceY 2 give 6 for a picture
        // of 8, but 5 for a picture of 5, where the lines run out first.
        int result;
        const char* picture; // the target's rows from the top
    } cases[] = {
        {false, 8, 0, 0, 4, 8, 0, 0, 0, 8, 0, 0, 8, "hhhh gggg ffff eeee dddd cccc bbbb aaaa"},
        {false, 8, 0, 0, 4, 8, 0, 0, 0, 3, 0, 0, 3, ".... .... .... .... .... cccc bbbb aaaa"},
        {false, 8, 0, 0, 4, 8, 0, 0, 2, 3, 0, 0, 3, ".... .... .... cccc bbbb aaaa .... ...."},
        {false, 8, 0, 0, 4, 4, 0, 2, 0, 8, 0, 0, 6, "ffff eeee dddd cccc .... .... .... ...."},
        {false, 8, 0, 2, 4, 4, 0, 0, 0, 8, 0, 0, 4, ".... .... dddd cccc bbbb aaaa .... ...."},
        {false, 8, 0, 0, 4, 8, 0, 0, 1, 12, 0, 0, 7, "gggg ffff eeee dddd cccc bbbb aaaa ...."},
        {false, 8, 1, 1, 2, 2, 1, 1, 0, 8, 0, 0, 3, ".... .cc. .bb. .... .... .... .... ...."},
        {false, -8, 0, 0, 4, 8, 0, 0, 0, 8, 0, 0, 8, "aaaa bbbb cccc dddd eeee ffff gggg hhhh"},
        {false, -8, 0, 0, 4, 8, 0, 0, 0, 3, 0, 0, 3, ".... .... .... .... .... aaaa bbbb cccc"},
        {false, -8, 0, 0, 4, 8, 0, 0, 2, 3, 0, 0, 3, ".... .... .... aaaa bbbb cccc .... ...."},
        {false, 5, 0, 0, 4, 8, 0, 0, 0, 8, 0, 0, 5, ".... .... .... eeee dddd cccc bbbb aaaa"},
        {false, 5, 0, 0, 4, 8, 0, 0, 0, 3, 0, 0, 3, ".... .... .... .... .... cccc bbbb aaaa"},
        {false, 5, 0, 0, 4, 8, 0, 0, 2, 3, 0, 0, 3, ".... .... .... cccc bbbb aaaa .... ...."},
        {false, 5, 0, 0, 4, 4, 0, 2, 0, 8, 0, 0, 5, ".... eeee dddd cccc .... .... .... ...."},
        {false, 5, 0, 2, 4, 4, 0, 0, 0, 8, 0, 0, 4, ".... .... dddd cccc bbbb aaaa .... ...."},
        {false, 5, 0, 0, 4, 8, 0, 0, 1, 12, 0, 0, 4, ".... .... .... dddd cccc bbbb aaaa ...."},
        {false, 5, 1, 1, 2, 2, 1, 1, 0, 8, 0, 0, 3, ".... .cc. .bb. .... .... .... .... ...."},
        {false, -5, 0, 0, 4, 8, 0, 0, 0, 3, 0, 0, 3, ".... .... .... .... .... aaaa bbbb cccc"},
        {false, -5, 0, 0, 4, 8, 0, 0, 2, 3, 0, 0, 3, ".... .... .... aaaa bbbb cccc .... ...."},
        {false, 16, 0, 0, 4, 8, 0, 0, 0, 8, 0, 0, 8, "hhhh gggg ffff eeee dddd cccc bbbb aaaa"},
        {false, 16, 0, 0, 4, 8, 0, 0, 0, 3, 0, 0, 3, ".... .... .... .... .... cccc bbbb aaaa"},
        {false, 16, 0, 0, 4, 8, 0, 0, 2, 3, 0, 0, 3, ".... .... .... cccc bbbb aaaa .... ...."},
        {false, 16, 0, 0, 4, 4, 0, 2, 0, 8, 0, 0, 6, "ffff eeee dddd cccc .... .... .... ...."},
        {false, 16, 0, 2, 4, 4, 0, 0, 0, 8, 0, 0, 4, ".... .... dddd cccc bbbb aaaa .... ...."},
        {false, 16, 0, 0, 4, 8, 0, 0, 1, 12, 0, 0, 7, "gggg ffff eeee dddd cccc bbbb aaaa ...."},
        {false, 16, 1, 1, 2, 2, 1, 1, 0, 8, 0, 0, 3, ".... .cc. .bb. .... .... .... .... ...."},
        {true, 8, 0, 0, 4, 8, 0, 0, 0, 0, 4, 8, 8, "hhhh gggg ffff eeee dddd cccc bbbb aaaa"},
        {true, 8, 0, 0, 4, 8, 0, 0, 0, 0, 4, 4, 8, "dddd dddd cccc cccc bbbb bbbb aaaa aaaa"},
        {true, 8, 0, 0, 4, 4, 0, 0, 0, 0, 4, 8, 8, "hhhh ffff dddd bbbb .... .... .... ...."},
        {true, 8, 0, 0, 4, 4, 0, 2, 0, 0, 4, 4, 8, "ffff eeee dddd cccc .... .... .... ...."},
        {true, 8, 1, 1, 2, 2, 1, 1, 0, 0, 2, 2, 8, ".... .cc. .bb. .... .... .... .... ...."},
        {true, 8, 0, 7, 4, -8, 0, 0, 0, 0, 4, 8, 8, "aaaa bbbb cccc dddd eeee ffff gggg hhhh"},
        {true, -8, 0, 0, 4, 8, 0, 0, 0, 0, 4, 8, 8, "aaaa bbbb cccc dddd eeee ffff gggg hhhh"},
        {true, -8, 0, 0, 4, 8, 0, 0, 0, 0, 4, 4, 8, "eeee eeee ffff ffff gggg gggg hhhh hhhh"},
        {true, -8, 0, 0, 4, 4, 0, 0, 0, 0, 4, 8, 8, "aaaa cccc eeee gggg .... .... .... ...."},
        {true, -8, 0, 0, 4, 4, 0, 2, 0, 0, 4, 4, 8, "cccc dddd eeee ffff .... .... .... ...."},
        {true, -8, 1, 1, 2, 2, 1, 1, 0, 0, 2, 2, 8, ".... .ff. .gg. .... .... .... .... ...."},
        {true, -8, 0, 7, 4, -8, 0, 0, 0, 0, 4, 8, 8, "hhhh gggg ffff eeee dddd cccc bbbb aaaa"},
        {true, 5, 0, 0, 4, 8, 0, 0, 0, 0, 4, 8, 5, ".... .... .... eeee dddd cccc bbbb aaaa"},
        {true, 5, 0, 0, 4, 8, 0, 0, 0, 0, 4, 4, 5, "dddd dddd cccc cccc bbbb bbbb aaaa aaaa"},
        {true, 5, 0, 0, 4, 4, 0, 0, 0, 0, 4, 8, 5, ".... eeee dddd bbbb .... .... .... ...."},
        {true, 5, 0, 0, 4, 4, 0, 2, 0, 0, 4, 4, 5, ".... eeee dddd cccc .... .... .... ...."},
        {true, 5, 1, 1, 2, 2, 1, 1, 0, 0, 2, 2, 5, ".... .cc. .bb. .... .... .... .... ...."},
        {true, 16, 0, 0, 4, 8, 0, 0, 0, 0, 4, 8, 16, "hhhh gggg ffff eeee dddd cccc bbbb aaaa"},
        {true, 16, 0, 0, 4, 8, 0, 0, 0, 0, 4, 4, 16, "dddd dddd cccc cccc bbbb bbbb aaaa aaaa"},
        {true, 16, 0, 0, 4, 4, 0, 0, 0, 0, 4, 8, 16, "hhhh ffff dddd bbbb .... .... .... ...."},
        {true, 16, 0, 0, 4, 4, 0, 2, 0, 0, 4, 4, 16, "ffff eeee dddd cccc .... .... .... ...."},
        {true, 16, 1, 1, 2, 2, 1, 1, 0, 0, 2, 2, 16, ".... .cc. .bb. .... .... .... .... ...."},
        {true, 16, 0, 7, 4, -8, 0, 0, 0, 0, 4, 8, 16, "aaaa bbbb cccc dddd eeee ffff gggg hhhh"},
    };
    // The target is top-down, so its bytes in memory run from the top row to the bottom one. Its
    // colour table equals that of the sources, so a source byte arrives with its value unchanged.
    Info target = GreyInfo(4, -8);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&target),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, section);
    // In the default mode, BLACKONWHITE, shrinking would AND the rows together and give values
    // that stand for no row. With COLORONCOLOR each target row is one source row.
    SetStretchBltMode(dc, COLORONCOLOR);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.stretch ? "StretchDIBits" : "SetDIBitsToDevice") << " of height "
                     << c.height << " to " << c.x << "," << c.y << " " << c.width << "x"
                     << c.targetHeight << " from " << c.sourceX << "," << c.sourceY);
        Info info = GreyInfo(4, c.height);
        // StretchDIBits reads from a buffer of the whole picture, SetDIBitsToDevice from one that
        // holds just the lines it is told of.
        const UINT rows = c.stretch ? static_cast<UINT>(std::abs(c.height)) : c.lines;
        std::vector<BYTE> pixels;
        // Four 8-bit pixels fill exactly the four bytes to which DIB rows are aligned, so the rows
        // need no padding.
        for (UINT k = 0; k < rows; ++k)
            pixels.insert(pixels.end(), 4, static_cast<BYTE>(10 + k));
        pixels.push_back(0);
        // Marks all 4 x 8 pixels as untouched before each case. The rows hold at most 10 + 15 =
        // 25, so 0xEE can't come from a source.
        memset(bits, 0xEE, 32);
        const auto* header = reinterpret_cast<BITMAPINFO*>(&info);
        const int result =
            c.stretch ? StretchDIBits(dc, c.x, c.y, c.width, c.targetHeight, c.sourceX, c.sourceY,
                                      c.sourceWidth, c.sourceHeight, pixels.data(), header,
                                      DIB_RGB_COLORS, SRCCOPY)
                      : SetDIBitsToDevice(dc, c.x, c.y, static_cast<DWORD>(c.width),
                                          static_cast<DWORD>(c.targetHeight), c.sourceX, c.sourceY,
                                          c.start, c.lines, pixels.data(), header, DIB_RGB_COLORS);
        EXPECT_EQ(result, c.result);
        std::string picture;
        // Turns the 32 bytes into the table's notation, with a space before each row but the
        // first.
        for (int i = 0; i < 32; ++i) {
            if (i > 0 && i % 4 == 0)
                picture += ' ';
            const BYTE v = static_cast<const BYTE*>(bits)[i];
            // A byte of 12 becomes 'c'. A value below 10 gives a negative remainder and so a
            // character before 'a', which no expected picture contains.
            picture += v == 0xEE ? '.' : static_cast<char>('a' + (v - 10) % 26);
        }
        EXPECT_EQ(picture, c.picture);
    }
    // The section has to leave the DC, or the DC has to go, before the section can be deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

} // namespace
