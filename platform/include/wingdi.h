// Graphics device interface: device contexts, bitmaps, regions, palettes, pens, brushes, fonts.
#pragma once

#include "windef.h"

// Blue comes first in memory, whereas a COLORREF keeps red in its lowest byte, so the two cannot
// be copied into each other. Pure red is the bytes 0, 0, 255, 0 here, a little-endian 0x00FF0000,
// but 0x000000FF as a COLORREF.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

// Colours that name an entry of the DC's palette, or of the bitmap's own colour table.
#define PALETTEINDEX(index) ((COLORREF)(0x01000000u | (DWORD)(WORD)(index)))
// The top byte tags the colour: PALETTERGB(255, 0, 0) is 0x020000FF, while plain RGB leaves that
// byte zero. Code that wants the colour itself has to look at the tag and then mask it off.
#define PALETTERGB(r, g, b) ((COLORREF)(0x02000000u | RGB(r, g, b)))
// The whole high word is the tag, so DIBINDEX(5) is 0x10FF0005. The WORD cast keeps a large or
// negative index from spilling into the tag bits.
#define DIBINDEX(index) ((COLORREF)(0x10FF0000u | (DWORD)(WORD)(index)))

// bmWidthBytes is the distance between rows, padding included, and not the width times the pixel
// size. Three pixels of 24 bits take 9 bytes, which a DIB pads to 12 because its rows end on a
// 4-byte boundary, and a device-dependent bitmap pads to 10 for a 2-byte one.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// A positive biHeight means the rows are stored bottom-up and a negative one top-down, so take the
// absolute value before computing sizes. For bitmaps of 8 bits or fewer, a biClrUsed of 0 stands
// for the full table, 256 colours at 8 bits.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
// This layout is also what bitmap files and packed DIBs contain, so the fields must keep their
// 32-bit and 16-bit widths. A LONG of 64 bits, for instance, would stop the build here.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

// bmiColors is the start of a table that runs on past the struct, so allocate by colour count: 256
// colours need 40 + 256 * 4 = 1064 bytes, while sizeof gives 44. With BI_BITFIELDS three DWORD
// masks sit at this place instead.
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
// The 2-byte packing keeps bfSize at offset 2, where the file has it. With natural alignment two
// padding bytes would follow bfType and the struct would grow from 14 to 16 bytes, shifting each
// later field when a header is read or written in one piece.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// dsBm has to stay the first member: GetObjectW accepts a buffer of either size, and a caller
// asking for just a BITMAP expects the same leading bytes. dsBitfields holds the red, green and
// blue masks.
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

// The order is red, green, blue, the reverse of RGBQUAD, so turning a palette into a DIB colour
// table means swapping red and blue entry by entry rather than copying the block.
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

// The struct declares one entry but is allocated for palNumEntries of them. A 256-colour palette
// takes 4 + 256 * 4 = 1028 bytes, or sizeof(LOGPALETTE) plus 255 further entries.
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// The width is a POINT, but a pen has a single width, taken from its x; y carries nothing.
typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

// What lbHatch means depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for
// BS_PATTERN, a pointer to a packed DIB for BS_DIBPATTERNPT. It is ULONG_PTR so that a handle or
// pointer fits without truncation.
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

#define LF_FACESIZE 32

// The sign of lfHeight chooses the measure: positive is the cell height, negative the character
// height without internal leading. A 10-point font at 96 dots per inch is therefore -(10 * 96 /
// 72), rounded to -13. lfFaceName holds at most 31 units plus the terminator.
typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
typedef LPLOGFONTW LPLOGFONT;

// tmHeight is tmAscent plus tmDescent and already contains tmInternalLeading; tmExternalLeading
// lies outside it. Lines are thus tmHeight + tmExternalLeading apart: ascent 13, descent 3 and
// external leading 1 give 17.
typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
static_assert(sizeof(RGNDATAHEADER) == 32, "RGNDATAHEADER is 32 bytes");

// Buffer marks where the rectangles begin, straight after the 32-byte header. Two rectangles need
// 32 + 2 * 16 = 64 bytes. Do not add to sizeof(RGNDATA), which counts Buffer and its tail padding
// as well; start from sizeof(RGNDATAHEADER).
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

// Points are row vectors: x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With
// eM11 = 2, eM22 = 3, eDx = 10 and the rest 0, the point (4, 5) becomes (18, 15). Swapping eM12
// and eM21 reverses a rotation.
typedef struct tagXFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

// SourceConstantAlpha scales the whole source, 255 leaving it unchanged. With AC_SRC_ALPHA in
// AlphaFormat the pixels carry their own alpha and their colours must already be multiplied by it:
// half-transparent red is stored as red 128, alpha 128, not red 255.
typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// Raster operations: the truth-table index of D, S and P in bits 16-23.
#define SRCCOPY 0x00CC0020
// With P as 0xF0, S as 0xCC and D as 0xAA, the index byte is the operation applied to those
// constants. S | D is 0xEE here, S & D is 0x88 in SRCAND, and P ^ D is 0x5A in PATINVERT. An
// operation whose byte does not depend on S needs no source.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
// This and CAPTUREBLT are flags in bits 31 and 30, outside the index byte, and are ORed onto an
// operation. Mask them off before comparing a code with SRCCOPY and the like.
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000

// Binary raster operations of pens.
#define R2_BLACK 1
// Each code is one more than a 4-bit truth table with the pen as 1100 and the destination as 1010.
// Pen & destination is 1000, or 8, hence R2_MASKPEN 9; the pen alone is 12, hence R2_COPYPEN 13.
// Subtract 1 before using the code as a table.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// An extended pen style packs four fields, each with its mask. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201. Solid, round and cosmetic are all zero, so mask the
// field and compare; a plain bit test cannot find them.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// elpStyleEntry extends to elpNumEntries dash and gap lengths beyond the declared one, so the size
// of a pen varies. Ask GetObjectW for the size first instead of relying on sizeof.
typedef struct tagEXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define TRANSPARENT 1
#define OPAQUE 2

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ERROR 0
// How StretchBlt treats the pixels a shrinking block leaves out.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Region calls return these as the shape of the result, and ERROR, 0, as failure. An empty region
// is therefore 1, a success, and a test for nonzero does not tell whether anything is left.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RDH_RECTANGLES 1

// The set top byte keeps this apart from any plain RGB colour; white is 0x00FFFFFF. Compare the
// whole value before splitting a returned colour into its channels.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// The cast through LONG_PTR gives a pointer with all bits set at full width. It differs from NULL,
// so a null check alone lets it through.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
// lfPitchAndFamily joins a pitch in its low bits with an FF_ family in the high nibble:
// FIXED_PITCH | FF_MODERN is 0x31. Mask with 0xF0 to get the family back.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
// In tmPitchAndFamily this bit works against its name: set means variable pitch, clear means
// fixed. It shares the value of FIXED_PITCH, so the two must not be mixed up when a metric is
// turned into a LOGFONTW.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// GetDeviceCaps indices.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
// The RC_ values are bits of the single number returned for the RASTERCAPS index, not indices
// themselves.
#define RC_BITBLT 0x0001
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800

// Device contexts and their attributes.
PLATFORM_API HDC WINAPI CreateCompatibleDC(HDC dc);
PLATFORM_API BOOL WINAPI DeleteDC(HDC dc);
PLATFORM_API int WINAPI GetDeviceCaps(HDC dc, int index);
PLATFORM_API COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
PLATFORM_API COLORREF WINAPI GetBkColor(HDC dc);
PLATFORM_API COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
PLATFORM_API COLORREF WINAPI GetTextColor(HDC dc);
typedef USHORT COLOR16;
// Channels are 16 bits wide with the usual 8-bit value in the high byte, so 0x80 is written as
// 0x8000. Storing 0x80 unshifted gives almost black.
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;
typedef struct _GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002
// `mode` decides how `mesh` is read: GRADIENT_RECT elements for the two rectangle modes,
// GRADIENT_TRIANGLE for the triangle mode. `meshes` counts those elements, `count` the vertices,
// and the elements hold indices that must stay below `count`.
PLATFORM_API BOOL WINAPI GradientFill(HDC dc, PTRIVERTEX vertices, ULONG count, PVOID mesh,
                                      ULONG meshes, ULONG mode);
// `styles` lists `count` alternating dash and gap lengths and belongs to PS_USERSTYLE; other
// styles pass 0 and NULL.
PLATFORM_API HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count,
                                      const DWORD* styles);
PLATFORM_API HBRUSH WINAPI CreateHatchBrush(int style, COLORREF colour);
PLATFORM_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
PLATFORM_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed, UINT usage);
PLATFORM_API BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
PLATFORM_API BOOL WINAPI GetBrushOrgEx(HDC dc, LPPOINT origin);
PLATFORM_API int WINAPI SetStretchBltMode(HDC dc, int mode);
PLATFORM_API int WINAPI GetStretchBltMode(HDC dc);
PLATFORM_API int WINAPI SetBkMode(HDC dc, int mode);
PLATFORM_API int WINAPI GetBkMode(HDC dc);
PLATFORM_API int WINAPI SetROP2(HDC dc, int mode);
PLATFORM_API int WINAPI GetROP2(HDC dc);
PLATFORM_API DWORD WINAPI SetLayout(HDC dc, DWORD layout);
PLATFORM_API DWORD WINAPI GetLayout(HDC dc);

// Coordinate spaces.
PLATFORM_API int WINAPI SetMapMode(HDC dc, int mode);
PLATFORM_API int WINAPI GetMapMode(HDC dc);
// Window extents and origins are logical, viewport ones are device units: device = (logical -
// window origin) * viewport extent / window extent + viewport origin. With window extent 1000,
// viewport extent 500 and viewport origin 10, logical 200 lands on 110. The extents can be set
// freely in the isotropic and anisotropic modes; the other modes fix them.
PLATFORM_API BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
PLATFORM_API BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE size);
PLATFORM_API BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
PLATFORM_API BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE size);
PLATFORM_API BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
PLATFORM_API BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT point);
PLATFORM_API BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
PLATFORM_API BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point);
PLATFORM_API BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);
PLATFORM_API BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);

// Objects.
PLATFORM_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// Select the previous object back into the DC before deleting one that was selected, which is why
// callers keep the result of SelectObject.
PLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ object);
PLATFORM_API HGDIOBJ WINAPI GetStockObject(int index);
PLATFORM_API HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
PLATFORM_API DWORD WINAPI GetObjectType(HGDIOBJ object);
PLATFORM_API int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
#define GetObject GetObjectW

// Bitmaps.
PLATFORM_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                         const void* bits);
PLATFORM_API HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap);
PLATFORM_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
PLATFORM_API HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage,
                                             void** bits, HANDLE section, DWORD offset);
PLATFORM_API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                           const void* bits, const BITMAPINFO* info, UINT usage);
// With null `bits` the call fills in the header of `info` instead of copying pixels, so callers
// run it once for the format and again with a buffer. `info` needs room for the colour table as
// well when the format has one.
PLATFORM_API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                                  LPBITMAPINFO info, UINT usage);
PLATFORM_API int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX,
                                      int sourceY, int sourceWidth, int sourceHeight,
                                      const void* bits, const BITMAPINFO* info, UINT usage,
                                      DWORD rop);
PLATFORM_API int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height,
                                          int sourceX, int sourceY, UINT start, UINT lines,
                                          const void* bits, const BITMAPINFO* info, UINT usage);
// No bitmap is passed: these two work on the DIB section currently selected into the DC, so select
// it first.
PLATFORM_API UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
PLATFORM_API UINT WINAPI SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
PLATFORM_API int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                                  const BITMAPINFO* info, UINT usage);
PLATFORM_API LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
PLATFORM_API LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
PLATFORM_API COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour);
PLATFORM_API COLORREF WINAPI GetPixel(HDC dc, int x, int y);

// Block transfers.
PLATFORM_API BOOL WINAPI BitBlt(HDC target, int x, int y, int width, int height, HDC source,
                                int sourceX, int sourceY, DWORD rop);
PLATFORM_API BOOL WINAPI StretchBlt(HDC target, int x, int y, int width, int height, HDC source,
                                    int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                    DWORD rop);
PLATFORM_API BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
PLATFORM_API BOOL WINAPI AlphaBlend(HDC target, int x, int y, int width, int height, HDC source,
                                    int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                    BLENDFUNCTION blend);

// Pens, brushes and drawing.
PLATFORM_API HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
PLATFORM_API HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
PLATFORM_API HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
PLATFORM_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
PLATFORM_API BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
PLATFORM_API BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT point);
// The line starts at the DC's current position, leaves out its end point and makes that point the
// new position. From (0, 0) to (10, 0) it covers x 0 to 9, so joined segments do not paint a
// shared pixel twice.
PLATFORM_API BOOL WINAPI LineTo(HDC dc, int x, int y);
PLATFORM_API BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);

// Regions.
PLATFORM_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
PLATFORM_API BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
PLATFORM_API int WINAPI SetGraphicsMode(HDC dc, int mode);
PLATFORM_API int WINAPI GetGraphicsMode(HDC dc);
// World transforms need GM_ADVANCED set through SetGraphicsMode beforehand, and they apply before
// the window-to-viewport mapping.
PLATFORM_API BOOL WINAPI SetWorldTransform(HDC dc, const XFORM* transform);
PLATFORM_API BOOL WINAPI GetWorldTransform(HDC dc, LPXFORM transform);
PLATFORM_API BOOL WINAPI ModifyWorldTransform(HDC dc, const XFORM* transform, DWORD mode);
PLATFORM_API BOOL WINAPI ScaleWindowExtEx(HDC dc, int xNumerator, int xDenominator, int yNumerator,
                                          int yDenominator, LPSIZE previous);
PLATFORM_API BOOL WINAPI ScaleViewportExtEx(HDC dc, int xNumerator, int xDenominator,
                                            int yNumerator, int yDenominator, LPSIZE previous);
PLATFORM_API COLORREF WINAPI GetNearestColor(HDC dc, COLORREF colour);
PLATFORM_API BOOL WINAPI GdiFlush(void);
// How a polygon's region treats the parts its outline crosses more than once.
#define ALTERNATE 1
#define WINDING 2
PLATFORM_API HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int mode);
// `points` holds the polygons one after another and `counts` says how many points each has. Counts
// of 4 and 3 consume seven points, so their sum must not exceed the array.
PLATFORM_API HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons,
                                              int mode);
PLATFORM_API HRGN WINAPI ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data);
// `target` must already be a valid region, since its contents are replaced and no handle is
// created; it may be one of the sources. RGN_COPY ignores `second`.
PLATFORM_API int WINAPI CombineRgn(HRGN target, HRGN first, HRGN second, int mode);
PLATFORM_API DWORD WINAPI GetRegionData(HRGN region, DWORD size, LPRGNDATA data);
PLATFORM_API int WINAPI GetRgnBox(HRGN region, LPRECT box);
PLATFORM_API BOOL WINAPI PtInRegion(HRGN region, int x, int y);
PLATFORM_API BOOL WINAPI RectInRegion(HRGN region, const RECT* rect);
PLATFORM_API BOOL WINAPI EqualRgn(HRGN first, HRGN second);
PLATFORM_API int WINAPI OffsetRgn(HRGN region, int x, int y);
// Clipping regions are in device pixels; the rectangles of the Clip calls are logical.
PLATFORM_API int WINAPI SelectClipRgn(HDC dc, HRGN region);
PLATFORM_API int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
PLATFORM_API int WINAPI GetClipRgn(HDC dc, HRGN region);
PLATFORM_API int WINAPI GetClipBox(HDC dc, LPRECT box);
PLATFORM_API int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
PLATFORM_API int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
PLATFORM_API int WINAPI OffsetClipRgn(HDC dc, int x, int y);

// Palettes.
PLATFORM_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
PLATFORM_API HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
PLATFORM_API UINT WINAPI RealizePalette(HDC dc);
PLATFORM_API UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                           LPPALETTEENTRY entries);
PLATFORM_API UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                           const PALETTEENTRY* entries);
PLATFORM_API UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);

// Fonts and text.
PLATFORM_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
// The parameters follow the fields of LOGFONTW in the same order, with the same sign rule for the
// height.
PLATFORM_API HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation,
                                      int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                      DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                      DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
// `length` counts UTF-16 units and the text need not be terminated, so part of a longer string can
// be measured in place.
PLATFORM_API BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size);
PLATFORM_API BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics);
PLATFORM_API int WINAPI GetTextFaceW(HDC dc, int count, LPWSTR face);
PLATFORM_API BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
// These names map straight to the wide functions with no check for UNICODE. Being plain macros,
// they also rename any other identifier spelled this way, such as a method called TextOut, in code
// that includes this header.
#define CreateFontIndirect CreateFontIndirectW
#define CreateFont CreateFontW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextMetrics GetTextMetricsW
#define GetTextFace GetTextFaceW
#define TextOut TextOutW
