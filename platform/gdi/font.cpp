// Fonts: a logical font is resolved through fontconfig to a face file, and FreeType measures
// and draws its glyphs at the pixel size the logical height asks for.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include "gdi.h"
#include "text.h"

namespace gdi {

// Fonts with the same logical description share one of these, so the destructor's FT_Done_Face
// must run once; the struct is kept behind a shared_ptr and must not be copied. A null face is a
// valid state: the metrics are then nominal and no glyphs are drawn.
struct FontFace {
    FT_Face face = nullptr;
    int pixels = 0; // the em size
    TEXTMETRICW metrics = {};
    std::u16string name;
    // Pixel advance by code point, filled by Advance. Entries stay right because pixels is set
    // once, in Open, before the first lookup.
    std::unordered_map<char32_t, int> advances;
    ~FontFace() {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

namespace {

// A logical height of 0 asks for the default cell, the height of the system font.
constexpr int kDefaultCell = 16;

// Made on the first call and kept in a static. It is null if FreeType can't start, which sends
// Open down its nominal path.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            made = nullptr;
        // fontconfig keeps its configuration until told to let go; faces stay with the
        // process, whose fonts may still be in use by then.
        if (FcInit())
            std::atexit(FcFini);
        return made;
    }();
    return library;
}

// The faces every Windows installation has, with the family that stands in for them here.
std::string FamilyFor(const LOGFONTW& log) {
    struct Substitute {
        const char16_t* windows;
        const char* family;
    };
    static const Substitute substitutes[] = {
        {u"", "DejaVu Sans"},
        {u"System", "DejaVu Sans"},
        {u"MS Shell Dlg", "DejaVu Sans"},
        {u"MS Shell Dlg 2", "DejaVu Sans"},
        {u"MS Sans Serif", "DejaVu Sans"},
        {u"Fixedsys", "DejaVu Sans Mono"},
        {u"Terminal", "DejaVu Sans Mono"},
        {u"Courier", "DejaVu Sans Mono"},
        {u"Courier New", "DejaVu Sans Mono"},
    };
    // The search stops at LF_FACESIZE, so a name without a closing zero can't be read past its
    // array.
    std::u16string face(log.lfFaceName, std::find(log.lfFaceName, log.lfFaceName + LF_FACESIZE, 0));
    bool fixed =
        (log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN;
    // Pitch matters only when no face is named; a named face goes through the table whatever its
    // pitch bits say.
    if (face.empty() && fixed)
        return "DejaVu Sans Mono";
    for (const Substitute& s : substitutes)
        if (face == s.windows)
            return s.family;
    return platform::ToUtf8(face);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

// Needs an open face. A positive height is the whole cell, ascent plus descent, and is scaled down
// to an em size; a negative one is the em size itself. With 2048 units per em, ascent 1901 and
// descent 483, height 16 gives 16 * 2048 / 2384 = 13.7, so 14 pixels; ascent is then 13, descent 3
// and internal leading 2.
void Measure(FontFace& font, const LOGFONTW& log) {
    FT_Face face = font.face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea =
        static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // A face that reports no units per em gets 2048, since the scale below divides by this value.
    double upem = face->units_per_EM ? face->units_per_EM : 2048;
    double winAscent = os2 ? os2->usWinAscent : face->ascender;
    // FreeType's descender is negative below the baseline, while usWinDescent is a positive
    // distance, hence the sign change.
    double winDescent = os2 ? os2->usWinDescent : -face->descender;
    double cell = winAscent + winDescent;
    if (log.lfHeight < 0)
        font.pixels = -log.lfHeight;
    else
        font.pixels =
            std::max(1, Round((log.lfHeight ? log.lfHeight : kDefaultCell) * upem / cell));
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font.pixels));
    double scale = font.pixels / upem;
    TEXTMETRICW& m = font.metrics;
    m.tmAscent = Round(winAscent * scale);
    m.tmDescent = Round(winDescent * scale);
    // Summing the rounded parts keeps height equal to ascent plus descent, though the sum can miss
    // the height asked for: with the same face, height 12 gives 10 pixels, then 9 + 2 = 11.
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = m.tmHeight - font.pixels;
    // The cell may already cover some of the line gap, so only the rest counts. With a gap of 200,
    // a cell of 2384 and an hhea extent of 2300, 116 units remain, or 1 pixel at 14 pixels per em.
    // A negative rest becomes 0.
    double gap = hhea ? hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender)) : 0;
    m.tmExternalLeading = std::max(0, Round(gap * scale));
    m.tmAveCharWidth = os2 ? Round(os2->xAvgCharWidth * scale) : font.pixels / 2;
    m.tmMaxCharWidth = Round((face->bbox.xMax - face->bbox.xMin) * scale);
    // Weight, italic, underline and strikeout repeat the request, not what the matched face
    // offers. A weight of 0 reads as FW_NORMAL.
    m.tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = log.lfItalic;
    m.tmUnderlined = log.lfUnderline;
    m.tmStruckOut = log.lfStrikeOut;
    // TMPF_FIXED_PITCH set means a variable pitch.
    bool fixed = FT_IS_FIXED_WIDTH(face);
    m.tmPitchAndFamily =
        static_cast<BYTE>(TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH) |
                          (fixed ? FF_MODERN : FF_SWISS));
    m.tmCharSet = ANSI_CHARSET;
}

// Without any face file the metrics of a nominal font keep measuring possible.
void MeasureNominal(FontFace& font, const LOGFONTW& log) {
    // The em is taken as four fifths of the cell, in whole numbers: height -12 gives a cell of 15
    // and an em of 12, and height 16 gives an em of 12, ascent 12 and descent 4.
    int cell = log.lfHeight < 0 ? -log.lfHeight * 5 / 4
               : log.lfHeight   ? log.lfHeight
                                : kDefaultCell;
    font.pixels = cell * 4 / 5;
    TEXTMETRICW& m = font.metrics;
    m.tmHeight = cell;
    m.tmAscent = cell * 4 / 5;
    m.tmDescent = cell - m.tmAscent;
    m.tmInternalLeading = cell - font.pixels;
    m.tmAveCharWidth = m.tmMaxCharWidth = cell / 2;
    m.tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
    m.tmBreakChar = 0x20;
}

// Never returns null: a failure in FreeType, in matching or in loading the file ends in
// MeasureNominal, so callers can read the metrics unchecked.
std::shared_ptr<FontFace> Open(const LOGFONTW& log) {
    auto font = std::make_shared<FontFace>();
    FT_Library library = Library();
    std::string family = FamilyFor(log);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Logical weights use the OpenType scale, where bold is 700; fontconfig has its own, where
    // bold is 200.
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        FcWeightFromOpenType(log.lfWeight ? log.lfWeight : FW_NORMAL));
    FcPatternAddInteger(pattern, FC_SLANT, log.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch: the first applies the configured aliases
    // and rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    FcChar8* name = nullptr;
    // The file and name strings belong to match, so they are used here, before it is destroyed.
    if (library != nullptr && match != nullptr &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // Selects the face inside a collection file; without the property index stays 0, the first
        // face.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &font->face) != 0)
            font->face = nullptr;
        // This is the family found, which may differ from the one requested. It is stored even if
        // the file failed to load.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            font->name = platform::FromUtf8(reinterpret_cast<const char*>(name));
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    if (font->face != nullptr)
        Measure(*font, log);
    else
        MeasureNominal(*font, log);
    return font;
}

// Opens the face on first use and remembers it in the Font, so later changes to font.log would
// have no effect on it.
FontFace& Resolve(Font& font) {
    if (!font.face) {
        // Entries are never removed, so a face outlives the fonts that use it. The map has no lock
        // of its own; the entry points below that reach it take EngineLock first.
        static std::map<std::u16string, std::shared_ptr<FontFace>> opened;
        // The key is the raw content of the LOGFONTW as 16-bit units, so two fonts share a face
        // only if every byte agrees, including those after the name's closing zero.
        std::u16string key(reinterpret_cast<const char16_t*>(&font.log), sizeof(LOGFONTW) / 2);
        auto found = opened.find(key);
        if (found == opened.end())
            found = opened.emplace(key, Open(font.log)).first;
        font.face = found->second;
    }
    return *font.face;
}

FontFace& FaceOf(Dc& dc) {
    return Resolve(*dc.font);
}

// Joins a surrogate pair and leaves i on its second unit, so the caller's own ++i steps past it.
// D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is
// returned as it is.
char32_t CodePointAt(const WCHAR* text, int length, int& i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
    }
    return c;
}

int Advance(FontFace& font, char32_t c) {
    auto found = font.advances.find(c);
    if (found != font.advances.end())
        return found->second;
    // The average width stands in when there is no face or the glyph fails to load, and it is
    // cached like a real advance.
    int advance = font.metrics.tmAveCharWidth;
    if (font.face != nullptr) {
        FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(font.pixels));
        // A character the face lacks gives index 0, so the advance is that of the missing-glyph
        // shape.
        FT_UInt glyph = FT_Get_Char_Index(font.face, c);
        // FreeType advances are in 64ths of a pixel; adding 32 rounds to the nearest, so 480 (7.5
        // pixels) becomes 8.
        if (FT_Load_Glyph(font.face, glyph, FT_LOAD_DEFAULT) == 0)
            advance = static_cast<int>((font.face->glyph->advance.x + 32) >> 6);
    }
    font.advances.emplace(c, advance);
    return advance;
}

} // namespace

Font* NewStockFont(int index) {
    struct Stock {
        int index;
        LONG height;
        LONG width;
        LONG weight;
        BYTE pitch;
        const char16_t* face;
    };
    static const Stock stocks[] = {
        {SYSTEM_FONT, 16, 7, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System"},
        {DEVICE_DEFAULT_FONT, 16, 7, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System"},
        {DEFAULT_GUI_FONT, -11, 0, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg"},
        {ANSI_VAR_FONT, 12, 9, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif"},
        {ANSI_FIXED_FONT, 12, 9, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier"},
        {OEM_FIXED_FONT, 12, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Terminal"},
        {SYSTEM_FIXED_FONT, 16, 8, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Fixedsys"},
    };
    for (const Stock& stock : stocks) {
        if (stock.index != index)
            continue;
        auto font = std::make_unique<Font>();
        font->log.lfHeight = stock.height;
        font->log.lfWidth = stock.width;
        font->log.lfWeight = stock.weight;
        font->log.lfPitchAndFamily = stock.pitch;
        std::u16string face = stock.face;
        // The extra unit copies the closing zero. A name added to the table must stay shorter than
        // LF_FACESIZE.
        memcpy(font->log.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
        // Taken before ownership moves into Register, and handed out only if Register succeeds.
        Font* raw = font.get();
        return Register(std::move(font)) != nullptr ? raw : nullptr;
    }
    return nullptr;
}

// The text is one line: widths are added up and the height is the font's, so an empty run has
// width 0 but full height.
SIZE MeasureText(Dc& dc, const WCHAR* text, int length) {
    FontFace& font = FaceOf(dc);
    LONG width = 0;
    for (int i = 0; i < length; ++i)
        width += Advance(font, CodePointAt(text, length, i));
    return SIZE{width, font.metrics.tmHeight};
}

int LineHeight(Dc& dc, bool externalLeading) {
    const TEXTMETRICW& m = FaceOf(dc).metrics;
    return m.tmHeight + (externalLeading ? m.tmExternalLeading : 0);
}

// The point is logical and marks the top of the cell, not the baseline; clip is in device pixels.
// A null clip leaves the target's bounds and the DC's clip region as the limits.
void DrawTextRun(Dc& dc, int x, int y, const WCHAR* text, int length, const RECT* clip) {
    FontFace& font = FaceOf(dc);
    SIZE extent = MeasureText(dc, text, length);
    POINT origin = EdgeToDevice(dc, x, y);
    // In a mirrored layout the point is the run's right edge on the device: at 300 with a width of
    // 80, drawing starts at 220. Glyphs still advance to the right.
    if (dc.layout & LAYOUT_RTL)
        origin.x -= extent.cx;
    const Surface& s = dc.Target();
    RECT area = {0, 0, s.width, s.height};
    if (clip != nullptr)
        area = RECT{std::max(area.left, clip->left), std::max(area.top, clip->top),
                    std::min(area.right, clip->right), std::min(area.bottom, clip->bottom)};
    // Filled before the glyphs, which would otherwise be covered, and before the test for a face,
    // so a nominal font still paints its background.
    if (dc.backgroundMode == OPAQUE)
        FillDeviceRect(dc, std::max(origin.x, area.left), std::max(origin.y, area.top),
                       std::min(origin.x + extent.cx, area.right),
                       std::min(origin.y + extent.cy, area.bottom), dc.background, R2_COPYPEN);
    if (font.face == nullptr)
        return;
    DWORD ink = PixelValue(dc, dc.text);
    int pen = origin.x;
    int baseline = origin.y + font.metrics.tmAscent;
    for (int i = 0; i < length; ++i) {
        char32_t c = CodePointAt(text, length, i);
        // Must precede FT_Load_Char: on a cache miss Advance loads a glyph into the same slot,
        // which would replace the bitmap about to be read. Using it here also keeps the pen in
        // step with MeasureText.
        int advance = Advance(font, c);
        FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(font.pixels));
        // Mono rendering gives one bit per pixel, as the loop below expects. A glyph that fails to
        // load is skipped, but the pen still moves on.
        if (FT_Load_Char(font.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_GlyphSlot glyph = font.face->glyph;
            const FT_Bitmap& bits = glyph->bitmap;
            for (unsigned row = 0; row < bits.rows; ++row) {
                // bitmap_top counts upwards from the baseline: with the baseline at 113 and a top
                // of 10, row 0 lands on 103.
                int py = baseline - glyph->bitmap_top + static_cast<int>(row);
                if (py < area.top || py >= area.bottom)
                    continue;
                const unsigned char* line = bits.buffer + static_cast<ptrdiff_t>(row) * bits.pitch;
                for (unsigned col = 0; col < bits.width; ++col) {
                    int px = pen + glyph->bitmap_left + static_cast<int>(col);
                    // Bits run from the highest down, so column 10 is mask 0x20 of byte 1.
                    if (px >= area.left && px < area.right &&
                        (line[col / 8] & (0x80 >> (col % 8))) && dc.clip.Contains(px, py))
                        s.Write(px, py, 1, &ink);
                }
            }
        }
        pen += advance;
    }
}

} // namespace gdi

using namespace gdi;

// Only the description is stored; the face is opened when text is first measured or drawn with the
// font.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* log) {
    if (log == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->log = *log;
    font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(std::move(font)));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW log = {height,
                    width,
                    escapement,
                    orientation,
                    weight,
                    static_cast<BYTE>(italic),
                    static_cast<BYTE>(underline),
                    static_cast<BYTE>(strikeOut),
                    static_cast<BYTE>(charSet),
                    static_cast<BYTE>(outPrecision),
                    static_cast<BYTE>(clipPrecision),
                    static_cast<BYTE>(quality),
                    static_cast<BYTE>(pitchAndFamily),
                    {}};
    // Stops one short of the array, whose zeroed rest closes the name. A null face leaves the name
    // empty.
    if (face != nullptr)
        for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i)
            log.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&log);
}

BOOL WINAPI GetTextExtentPoint32W(HDC dcHandle, LPCWSTR text, int length, LPSIZE size) {
    // Held until the return, so it covers the shared faces and their caches as well as the DC
    // lookup.
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (size == nullptr || length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *size = MeasureText(*dc, text, length);
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC dcHandle, LPTEXTMETRICW metrics) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (metrics == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *metrics = FaceOf(*dc).metrics;
    return TRUE;
}

// With a null buffer the result counts the closing zero; otherwise it is the units copied without
// it. For "DejaVu Sans" that is 12, and a count of 5 copies "Deja" and returns 4.
int WINAPI GetTextFaceW(HDC dcHandle, int count, LPWSTR face) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    const std::u16string& name = FaceOf(*dc).name;
    int needed = static_cast<int>(name.size()) + 1;
    if (face == nullptr)
        return needed;
    if (count <= 0)
        return 0;
    int copied = std::min(count - 1, static_cast<int>(name.size()));
    memcpy(face, name.data(), static_cast<size_t>(copied) * sizeof(WCHAR));
    face[copied] = 0;
    return copied;
}

BOOL WINAPI TextOutW(HDC dcHandle, int x, int y, LPCWSTR text, int length) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    // Null text is accepted when the length is 0, since no unit is then read.
    if (length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawTextRun(*dc, x, y, text, length, nullptr);
    return TRUE;
}
