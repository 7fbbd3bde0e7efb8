// Brushes with pictures, pen styles and gradients, drawn on small canvases and read back as
// text: one letter per colour.
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// A COLORREF keeps red in its low byte, so kRed is 0x0000FF and kBlue is 0xFF0000. The 32-bit
// bitmap pixels further down use the opposite order.
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

// The canvas as text, row after row: r, g, b and w for the colours, '.' for black.
std::string Text(const Canvas& canvas) {
    // Rows are joined by single spaces with none at the end, so a 10 x 5 canvas gives 54
    // characters. A colour outside the five known ones becomes '?', which no expected string
    // contains, so a blended or misread pixel fails the comparison.
    std::string text;
    for (int y = 0; y < canvas.Height(); ++y) {
        if (y > 0)
            text += ' ';
        for (int x = 0; x < canvas.Width(); ++x) {
            const COLORREF c = canvas.Get(x, y);
            text += c == 0                    ? '.'
                    : c == kRed               ? 'r'
                    : c == kGreen             ? 'g'
                    : c == kBlue              ? 'b'
                    : c == RGB(255, 255, 255) ? 'w'
                                              : '?';
        }
    }
    return text;
}

// The patterns repeat after eight pixels, so a canvas ten wide shows the repeat: HS_FDIAGONAL
// starts at column 0 and again at column 8. The horizontal line lies in row 3 and the vertical one
// in column 4, so five rows are enough to meet both.
TEST(HatchBrushes, DrawTheirLinesAndTheBackgroundUnlessTransparent) {
    struct {
        int style;
        const char* opaque;
        const char* transparent;
    } cases[] = {
        {HS_HORIZONTAL, "bbbbbbbbbb bbbbbbbbbb bbbbbbbbbb rrrrrrrrrr bbbbbbbbbb",
         ".......... .......... .......... rrrrrrrrrr .........."},
        {HS_VERTICAL, "bbbbrbbbbb bbbbrbbbbb bbbbrbbbbb bbbbrbbbbb bbbbrbbbbb",
         "....r..... ....r..... ....r..... ....r..... ....r....."},
        {HS_FDIAGONAL, "rbbbbbbbrb brbbbbbbbr bbrbbbbbbb bbbrbbbbbb bbbbrbbbbb",
         "r.......r. .r.......r ..r....... ...r...... ....r....."},
        {HS_BDIAGONAL, "bbbbbbbrbb bbbbbbrbbb bbbbbrbbbb bbbbrbbbbb bbbrbbbbbb",
         ".......r.. ......r... .....r.... ....r..... ...r......"},
        {HS_CROSS, "bbbbrbbbbb bbbbrbbbbb bbbbrbbbbb rrrrrrrrrr bbbbrbbbbb",
         "....r..... ....r..... ....r..... rrrrrrrrrr ....r....."},
        {HS_DIAGCROSS, "rbbbbbbrrb brbbbbrbbr bbrbbrbbbb bbbrrbbbbb bbbrrbbbbb",
         "r......rr. .r....r..r ..r..r.... ...rr..... ...rr....."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HBRUSH hatch = CreateHatchBrush(c.style, kRed);
        // Background colour and mode belong to the DC, not to the brush, so one hatch handle
        // serves both passes.
        for (int mode : {OPAQUE, TRANSPARENT}) {
            Canvas canvas(10, 5);
            SetBkColor(canvas.Dc(), kBlue);
            SetBkMode(canvas.Dc(), mode);
            HGDIOBJ previous = SelectObject(canvas.Dc(), hatch);
            PatBlt(canvas.Dc(), 0, 0, 10, 5, PATCOPY);
            EXPECT_EQ(Text(canvas), mode == OPAQUE ? c.opaque : c.transparent);
            // Wipes what PatBlt drew, because a FillRect that did nothing would otherwise still
            // pass. FillRect takes its brush as an argument, where PatBlt uses the one selected
            // into the DC.
            canvas.Fill(0);
            const RECT all = {0, 0, 10, 5};
            FillRect(canvas.Dc(), &all, hatch);
            EXPECT_EQ(Text(canvas), mode == OPAQUE ? c.opaque : c.transparent);
            // A brush must leave the DC before it is deleted, and this one is deleted once both
            // modes are done.
            SelectObject(canvas.Dc(), previous);
        }
        LOGBRUSH described = {};
        EXPECT_EQ(GetObjectW(hatch, sizeof described, &described),
                  static_cast<int>(sizeof described));
        EXPECT_EQ(described.lbStyle, static_cast<UINT>(BS_HATCHED));
        // For a hatched brush lbHatch holds the HS_ value it was made with, not a handle.
        EXPECT_EQ(described.lbHatch, static_cast<ULONG_PTR>(c.style));
        DeleteObject(hatch);
    }
}

TEST(PatternBrushes, RepeatTheirPictureFromTheBrushOrigin) {
    // A monochrome picture takes the text colour for 0 bits and the background for 1 bits.
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, nullptr);
    // Rows of a bitmap set this way fill whole 16-bit words. The low byte comes first in memory
    // and its top bit is the leftmost pixel, so 0xA0 gives 1, 0, 1 and, with green as background
    // and red as text colour, the "grg" that starts the expected string.
    const WORD monoBits[2] = {0xA0, 0x40}; // 101 and 010
    SetBitmapBits(mono, sizeof monoBits, monoBits);
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, nullptr);
    // These are 0xRRGGBB values: red and blue in the top row, green and black below.
    const DWORD colourBits[4] = {0xFF0000, 0x0000FF, 0x00FF00, 0};
    SetBitmapBits(colour, sizeof colourBits, colourBits);
    // A packed DIB is one block in which the colour table follows the header and the pixel rows
    // follow the table, so the members must stay in this order without gaps. RGBQUAD starts with
    // blue, which makes the four entries red, blue, green and black. Rows are padded to four
    // bytes.
    struct {
        uint8_t header[sizeof(BITMAPINFOHEADER)];
        RGBQUAD colours[4];
        BYTE rows[8];
    } packed = {{},
                {{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}},
                {0, 1, 0, 0, 2, 3, 0, 0}}; // bottom row first
    // The colour count of 4 matters: with 0, an 8-bit picture would be taken to have 256 entries
    // and its rows would be looked for far behind the table.
    const BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    memcpy(packed.header, &header, sizeof header);
    HBRUSH monoBrush = CreatePatternBrush(mono);
    HBRUSH colourBrush = CreatePatternBrush(colour);
    DeleteObject(mono); // the brushes keep pictures of their own
    DeleteObject(colour);
    HBRUSH dibBrush = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
    struct {
        const char* brush;
        HBRUSH handle;
        POINT origin;
        const char* expected;
    } cases[] = {
        {"monochrome", monoBrush, {0, 0}, "grggrg rgrrgr grggrg rgrrgr"},
        {"colour", colourBrush, {0, 0}, "rbrbrb g.g.g. rbrbrb g.g.g."},
        {"colour from (1, 1)", colourBrush, {1, 1}, ".g.g.g brbrbr .g.g.g brbrbr"},
        {"packed", dibBrush, {0, 0}, "g.g.g. rbrbrb g.g.g. rbrbrb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brush);
        ASSERT_NE(c.handle, nullptr);
        Canvas canvas(6, 4);
        // These two colours matter to the monochrome brush alone; the others bring their own.
        SetTextColor(canvas.Dc(), kRed);
        SetBkColor(canvas.Dc(), kGreen);
        POINT previousOrigin = {};
        // The origin is the canvas point where the picture's top left pixel lands. With (1, 1),
        // canvas pixel (0, 0) shows picture pixel (1, 1), which is black, so that row starts with
        // '.' and not with 'r'.
        EXPECT_TRUE(SetBrushOrgEx(canvas.Dc(), c.origin.x, c.origin.y, &previousOrigin));
        EXPECT_EQ(previousOrigin.x, 0);
        HGDIOBJ previous = SelectObject(canvas.Dc(), c.handle);
        PatBlt(canvas.Dc(), 0, 0, 6, 4, PATCOPY);
        EXPECT_EQ(Text(canvas), c.expected);
        POINT origin = {};
        GetBrushOrgEx(canvas.Dc(), &origin);
        EXPECT_EQ(origin.x, c.origin.x);
        SelectObject(canvas.Dc(), previous);
    }
    for (HBRUSH b : {monoBrush, colourBrush, dibBrush})
        DeleteObject(b);
}

// The expected strings spell out the run lengths in pixels: a dash is 18 on and 6 off, a dot 3 and
// 3. The user style counts in units of three pixels, so 2, 1 becomes 6 on and 3 off. Pens from
// ExtCreatePen leave their gaps undrawn even in OPAQUE mode, while those from CreatePen fill them
// with the background colour.
TEST(Pens, DrawTheirDashesAndGaps) {
    struct {
        const char* pen;
        // A function and not a handle, so that a pen exists just for its own case and is deleted
        // at the end of it.
        std::function<HPEN()> make;
        int mode;
        const char* expected;
    } cases[] = {
        {"dash", [] { return CreatePen(PS_DASH, 1, kRed); }, OPAQUE,
         "rrrrrrrrrrrrrrrrrrbbbbbbrrrrrrrrrrrrrrrr"},
        {"dash", [] { return CreatePen(PS_DASH, 1, kRed); }, TRANSPARENT,
         "rrrrrrrrrrrrrrrrrr......rrrrrrrrrrrrrrrr"},
        {"dot", [] { return CreatePen(PS_DOT, 1, kRed); }, OPAQUE,
         "rrrbbbrrrbbbrrrbbbrrrbbbrrrbbbrrrbbbrrrb"},
        {"dash dot", [] { return CreatePen(PS_DASHDOT, 1, kRed); }, TRANSPARENT,
         "rrrrrrrrr......rrr......rrrrrrrrr......r"},
        {"dash dot dot", [] { return CreatePen(PS_DASHDOTDOT, 1, kRed); }, OPAQUE,
         "rrrrrrrrrbbbrrrbbbrrrbbbrrrrrrrrrbbbrrrb"},
        {"user style 2, 1",
         [] {
             const LOGBRUSH brush = {BS_SOLID, kRed, 0};
             const DWORD styles[2] = {2, 1};
             return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, styles);
         },
         OPAQUE, "rrrrrr...rrrrrr...rrrrrr...rrrrrr...rrrr"},
        {"alternate",
         [] {
             const LOGBRUSH brush = {BS_SOLID, kRed, 0};
             return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
         },
         OPAQUE, "r.r.r.r.r.r.r.r.r.r.r.r.r.r.r.r.r.r.r.r."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pen << (c.mode == OPAQUE ? " opaque" : " transparent"));
        Canvas canvas(40, 1);
        SetBkColor(canvas.Dc(), kBlue);
        SetBkMode(canvas.Dc(), c.mode);
        HPEN pen = c.make();
        HGDIOBJ previous = SelectObject(canvas.Dc(), pen);
        MoveToEx(canvas.Dc(), 0, 0, nullptr);
        // LineTo leaves out its end point, so ending at 40 draws pixels 0 to 39, the full canvas.
        LineTo(canvas.Dc(), 40, 0);
        EXPECT_EQ(Text(canvas), c.expected);
        SelectObject(canvas.Dc(), previous);
        DeleteObject(pen);
    }
    // A dash pattern starts again with each line.
    Canvas canvas(12, 1);
    SetBkColor(canvas.Dc(), kBlue);
    HPEN dot = CreatePen(PS_DOT, 1, kRed);
    HGDIOBJ previous = SelectObject(canvas.Dc(), dot);
    MoveToEx(canvas.Dc(), 0, 0, nullptr);
    LineTo(canvas.Dc(), 4, 0);
    // The first line covers pixels 0 to 3 as "rrrb". The second begins at 4 with a fresh "rrrbbbr"
    // instead of finishing the gap, and stops before pixel 11, which stays black.
    LineTo(canvas.Dc(), 11, 0);
    EXPECT_EQ(Text(canvas), "rrrbrrrbbbr.");
    SelectObject(canvas.Dc(), previous);
    DeleteObject(dot);
}

TEST(ExtCreatePen, DescribesItselfAndCutsFlatEndsAtTheEndPoints) {
    const LOGBRUSH brush = {BS_SOLID, kRed, 0};
    const DWORD styles[2] = {2, 1};
    HPEN user = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, styles);
    // An EXTLOGPEN has room for a single style entry and the pen has two, so the second element
    // serves as space for the rest.
    EXTLOGPEN described[2] = {};
    EXPECT_GT(GetObjectW(user, sizeof described, described), 0);
    // PS_COSMETIC is zero, so the style reads back as PS_USERSTYLE alone.
    EXPECT_EQ(described[0].elpPenStyle, static_cast<DWORD>(PS_USERSTYLE));
    EXPECT_EQ(described[0].elpNumEntries, 2u);
    EXPECT_EQ(described[0].elpStyleEntry[0], 2u);
    EXPECT_EQ(GetObjectType(user), static_cast<DWORD>(OBJ_EXTPEN));
    DeleteObject(user);
    // Cosmetic pens are one pixel wide; only cosmetic ones alternate.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &brush, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 3, &brush, 0, nullptr), nullptr);
    // A width of 3 around y = 3 covers rows 2 to 4. The flat cap adds nothing beyond the end
    // points, which leaves columns 3 to 6; the canvas has a black margin on all sides where a
    // longer cap would show.
    HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &brush, 0, nullptr);
    Canvas canvas(10, 7);
    HGDIOBJ previous = SelectObject(canvas.Dc(), flat);
    MoveToEx(canvas.Dc(), 3, 3, nullptr);
    LineTo(canvas.Dc(), 7, 3);
    EXPECT_EQ(Text(canvas),
              ".......... .......... ...rrrr... ...rrrr... ...rrrr... .......... ..........");
    SelectObject(canvas.Dc(), previous);
    DeleteObject(flat);
}

TEST(GradientFill, ShadesRectanglesAndTrianglesBetweenTheirCorners) {
    Canvas canvas(9, 9);
    // Vertex channels have 16 bits, so 0xFF00 stands for 255. The shade moves by 255 / 5 = 51
    // (0x33) a pixel, and the right edge at x = 5 is not drawn.
    TRIVERTEX across[2] = {{0, 0, 0xFF00, 0, 0, 0}, {5, 1, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT rect = {0, 1};
    EXPECT_TRUE(GradientFill(canvas.Dc(), across, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    const COLORREF row[5] = {0x0000FF, 0x3300CC, 0x660099, 0x990066, 0xCC0033};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(canvas.Get(x, 0), row[x]) << x;
    EXPECT_EQ(canvas.Get(5, 0), 0u);
    TRIVERTEX down[2] = {{0, 0, 0, 0xFF00, 0, 0}, {1, 4, 0, 0, 0xFF00, 0}};
    EXPECT_TRUE(GradientFill(canvas.Dc(), down, 2, &rect, 1, GRADIENT_FILL_RECT_V));
    // Here the step is 255 / 4 = 63.75 and fractions are cut off: row 1 has blue 63 (0x3F) and
    // green 191 (0xBF).
    const COLORREF column[4] = {0x00FF00, 0x3FBF00, 0x7F7F00, 0xBF3F00};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(canvas.Get(0, y), column[y]) << y;
    canvas.Fill(0);
    TRIVERTEX corners[3] = {
        {0, 0, 0xFF00, 0, 0, 0}, {8, 0, 0, 0xFF00, 0, 0}, {0, 8, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE triangle = {0, 1, 2};
    EXPECT_TRUE(GradientFill(canvas.Dc(), corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE));
    // Colours are weighted by the distance to the corners. At (3, 3) red has 2/8 of 255, cut to
    // 0x3F, and green and blue 3/8 each, cut to 0x5F. Points on the slanted edge, such as (4, 4)
    // and (8, 0), are not part of the triangle.
    struct {
        int x, y;
        COLORREF expected;
    } points[] = {{0, 0, 0x0000FF}, {1, 0, 0x001FDF}, {7, 0, 0x00DF1F}, {8, 0, 0},
                  {0, 1, 0x1F00DF}, {3, 3, 0x5F5F3F}, {4, 4, 0},        {0, 7, 0xDF001F}};
    for (const auto& p : points)
        EXPECT_EQ(canvas.Get(p.x, p.y), p.expected) << p.x << ", " << p.y;
    // The triangle names vertex 2 but the count passed is 2, so the index is out of range and the
    // call must fail.
    EXPECT_FALSE(GradientFill(canvas.Dc(), corners, 2, &triangle, 1, GRADIENT_FILL_TRIANGLE));
}

} // namespace
