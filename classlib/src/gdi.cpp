// The graphic wrappers and their handle maps. A wrapper that owns a handle is found through
// the permanent map; other handles get temporary wrappers that are never destroyed with their
// handle, so that what SelectObject hands back can be selected again later.
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <afxwin.h>

namespace {

// Each thread has its own map, so a wrapper attached on one thread is not found on another, where
// the same handle gets a temporary instead. Values are untyped, so a reader must cast back to
// exactly the pointer type that was stored: CGdiObject* for drawing objects, CDC* for device
// contexts.
std::unordered_map<void*, void*>& Permanent() {
    thread_local std::unordered_map<void*, void*> map;
    return map;
}

template <class Wrapper> struct Temporaries {
    std::unordered_map<void*, std::unique_ptr<Wrapper>> map;
    // The wrapper destructors delete whatever handle they still hold, but a temporary does not own
    // its handle. Detaching first leaves them nothing to delete, so the end of a thread does not
    // destroy objects that are still in use elsewhere.
    ~Temporaries() {
        for (auto& [handle, wrapper] : map)
            wrapper->Detach();
    }
};

// Repeated calls with one handle return the same wrapper, and the pointer stays good until the
// thread ends, because the map holds heap objects that do not move when it grows. Each Wrapper
// type has its own map, so one handle can have a CPen and a CGdiObject temporary at once.
template <class Wrapper, class Handle> Wrapper* TemporaryFor(Handle handle) {
    // At thread exit the Temporaries destructor reaches Permanent() through Detach. WrapperFor
    // calls Permanent() before it comes here, so that map is constructed first and, as destruction
    // runs in reverse, destroyed last. A new caller must keep this order.
    thread_local Temporaries<Wrapper> temporaries;
    std::unique_ptr<Wrapper>& slot = temporaries.map[handle];
    if (!slot) {
        slot = std::make_unique<Wrapper>();
        slot->Detach();
        // The handle goes straight into the fields, not through Attach, which would enter the
        // temporary in the permanent map as if it were an owner.
        if constexpr (std::is_base_of_v<CGdiObject, Wrapper>)
            slot->m_hObject = handle;
        else
            slot->m_hDC = slot->m_hAttribDC = handle;
    }
    return slot.get();
}

// A null handle gives a null pointer, so a failed selection reaches the caller as null and not as
// a wrapper around nothing.
template <class Wrapper, class Handle> Wrapper* WrapperFor(Handle handle) {
    if (handle == nullptr)
        return nullptr;
    auto found = Permanent().find(handle);
    if (found != Permanent().end()) {
        if constexpr (std::is_base_of_v<CGdiObject, Wrapper>) {
            // The entry may be of another class: a pen attached to a plain CGdiObject and asked
            // for as a CPen fails the cast, and the caller gets a temporary CPen over the same
            // handle.
            if (auto* wrapper = dynamic_cast<Wrapper*>(static_cast<CGdiObject*>(found->second)))
                return wrapper;
        } else {
            return static_cast<Wrapper*>(found->second);
        }
    }
    return TemporaryFor<Wrapper>(handle);
}

// Temporary DC wrappers and GDI wrappers share one permanent map: handles never collide.
void Remember(void* handle, void* wrapper) {
    // A later wrapper for the same handle replaces the earlier one, which is why Forget compares
    // wrappers before it erases.
    if (handle != nullptr)
        Permanent()[handle] = wrapper;
}

// Lets the selecting and filling methods take a null object and hand Windows a null handle.
HGDIOBJ HandleOf(const CGdiObject* object) {
    return object != nullptr ? object->m_hObject : nullptr;
}

// If a second wrapper has since attached the same handle, the entry belongs to that one and must
// survive the first wrapper's Detach.
void Forget(void* handle, void* wrapper) {
    auto found = Permanent().find(handle);
    if (found != Permanent().end() && found->second == wrapper)
        Permanent().erase(found);
}

} // namespace

// A handle that must outlive its wrapper has to be taken out with Detach before this runs.
CGdiObject::~CGdiObject() {
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) {
    return WrapperFor<CGdiObject>(handle);
}

// The Create methods pass the result of the Windows call straight in, so a null handle here is how
// a failed creation becomes FALSE. The wrapper is left as it was in that case.
BOOL CGdiObject::Attach(HGDIOBJ handle) {
    if (handle == nullptr)
        return FALSE;
    m_hObject = handle;
    // The cast fixes the pointer type before it turns into void*. WrapperFor and Forget rely on
    // the same type, and a derived pointer stored here could differ from it.
    Remember(handle, static_cast<CGdiObject*>(this));
    return TRUE;
}

// Gives up ownership without deleting anything; the caller becomes responsible for the returned
// handle, which is null if there was none.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    if (handle != nullptr)
        Forget(handle, static_cast<CGdiObject*>(this));
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr)
        return FALSE;
    // Detach runs before the Windows call, so the map entry is gone by the time Windows is free to
    // reuse the handle value for a new object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID buffer) const {
    return ::GetObjectW(m_hObject, size, buffer);
}

CPen::CPen(int style, int width, COLORREF colour) {
    CreatePen(style, width, colour);
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    return Attach(::CreatePen(style, width, colour));
}

CPen* CPen::FromHandle(HPEN handle) {
    return WrapperFor<CPen>(handle);
}

CBrush::CBrush(COLORREF colour) {
    CreateSolidBrush(colour);
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    return Attach(::CreateSolidBrush(colour));
}

CBrush* CBrush::FromHandle(HBRUSH handle) {
    return WrapperFor<CBrush>(handle);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
    return Attach(::CreateFontIndirectW(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline,
                                strikeOut, charSet, outPrecision, clipPrecision, quality,
                                pitchAndFamily, face));
}

// The size is in tenths of a point, so 120 means 12 points.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC* dc) {
    // Without a dc the screen's resolution is used. That borrowed screen DC must be released
    // below, while a DC passed in stays with its caller.
    HDC device = dc != nullptr ? dc->m_hAttribDC : ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(device, LOGPIXELSY);
    if (dc == nullptr)
        ::ReleaseDC(nullptr, device);
    LOGFONT log = {};
    // A point is 1/72 inch, so tenths of a point times dpi over 720 gives pixels, and adding 360
    // rounds to the nearest. For 120 at 96 dpi: (11520 + 360) / 720 = 16. The minus sign asks GDI
    // for character height without internal leading, not cell height.
    log.lfHeight = -((pointSize * dpi + 360) / 720);
    log.lfWeight = FW_NORMAL;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator. A
    // null face leaves the name empty.
    for (int i = 0; face != nullptr && face[i] && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = face[i];
    return CreateFontIndirect(&log);
}

int CFont::GetLogFont(LOGFONT* font) const {
    return GetObject(sizeof(LOGFONT), font);
}

CFont* CFont::FromHandle(HFONT handle) {
    return WrapperFor<CFont>(handle);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP bitmap) {
    return Attach(::CreateBitmapIndirect(bitmap));
}

// Here dc must not be null, unlike in CreateCompatibleDC.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return GetObject(sizeof(BITMAP), bitmap);
}

CBitmap* CBitmap::FromHandle(HBITMAP handle) {
    return WrapperFor<CBitmap>(handle);
}

BOOL CPalette::CreatePalette(LPLOGPALETTE palette) {
    return Attach(::CreatePalette(palette));
}

// For a palette, GetObject writes just a WORD with the number of entries. A failed call gives 0.
int CPalette::GetEntryCount() const {
    WORD count = 0;
    return GetObject(sizeof count, &count) ? count : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, entries);
}

CPalette* CPalette::FromHandle(HPALETTE handle) {
    return WrapperFor<CPalette>(handle);
}

CDC::~CDC() {
    if (m_hDC != nullptr)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC handle) {
    return WrapperFor<CDC>(handle);
}

// Both handle fields get the same DC: drawing goes through m_hDC, while device capabilities and
// text measurements are read through m_hAttribDC.
BOOL CDC::Attach(HDC handle) {
    if (handle == nullptr)
        return FALSE;
    m_hDC = m_hAttribDC = handle;
    Remember(handle, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC handle = m_hDC;
    if (handle != nullptr)
        Forget(handle, this);
    m_hDC = m_hAttribDC = nullptr;
    return handle;
}

// A null dc asks for a memory DC that is compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr)
        return FALSE;
    return ::DeleteDC(Detach());
}

// Returns the previously selected pen: its owning wrapper if this thread has one on record, else a
// temporary. Callers should select it back before their own pen is destroyed, since GDI objects
// must not be deleted while selected. The overloads below work alike.
CPen* CDC::SelectObject(CPen* pen) {
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, HandleOf(pen))));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, HandleOf(brush))));
}

CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, HandleOf(font))));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, HandleOf(bitmap))));
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, HandleOf(object)));
}

// The result is the object that was selected before, not the stock object.
CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

// Selecting does not yet map the colours to the device; RealizePalette has to follow.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, static_cast<HPALETTE>(HandleOf(palette)), background));
}

UINT CDC::RealizePalette() {
    return ::RealizePalette(m_hDC);
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    return ::SetBkColor(m_hDC, colour);
}

COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hDC);
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    return ::SetTextColor(m_hDC, colour);
}

COLORREF CDC::GetTextColor() const {
    return ::GetTextColor(m_hDC);
}

int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}

int CDC::SetMapMode(int mode) {
    return ::SetMapMode(m_hDC, mode);
}

int CDC::GetMapMode() const {
    return ::GetMapMode(m_hDC);
}

void CDC::DPtoLP(LPPOINT points, int count) const {
    ::DPtoLP(m_hDC, points, count);
}

void CDC::LPtoDP(LPPOINT points, int count) const {
    ::LPtoDP(m_hDC, points, count);
}

DWORD CDC::SetLayout(DWORD layout) {
    return ::SetLayout(m_hDC, layout);
}

DWORD CDC::GetLayout() const {
    return ::GetLayout(m_hDC);
}

int CDC::GetDeviceCaps(int index) const {
    return ::GetDeviceCaps(m_hAttribDC, index);
}

CPoint CDC::MoveTo(int x, int y) {
    // Starts at zero so that a failed call returns (0, 0) and not stray values.
    POINT previous = {0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CPoint CDC::MoveTo(POINT point) {
    return MoveTo(point.x, point.y);
}

BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}

BOOL CDC::LineTo(POINT point) {
    return LineTo(point.x, point.y);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(LPCRECT rect) {
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    ::FillRect(m_hDC, rect, static_cast<HBRUSH>(HandleOf(brush)));
}

// The DC keeps the new background colour afterwards, so a caller that needs the old one must save
// it and set it again.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    ::SetBkColor(m_hDC, colour);
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
    // FillRect leaves out the right and bottom edges, so x = 10 with width 5 gives right = 15 and
    // paints columns 10 to 14.
    RECT rect = {x, y, x + width, y + height};
    FillSolidRect(&rect, colour);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    return ::SetPixel(m_hDC, x, y, colour);
}

COLORREF CDC::GetPixel(int x, int y) const {
    return ::GetPixel(m_hDC, x, y);
}

// A null source is allowed for raster operations that read no source, such as BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr,
                    sourceX, sourceY, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr,
                        sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    return ::DrawIcon(m_hDC, x, y, icon);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
    return ::DrawTextW(m_hDC, text, length, rect, format);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return ::TextOutW(m_hDC, x, y, text, text.GetLength());
}

CSize CDC::GetTextExtent(const CString& text) const {
    return GetTextExtent(text, text.GetLength());
}

// The size stays (0, 0) if the measurement fails.
CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
    SIZE size = {0, 0};
    ::GetTextExtentPoint32W(m_hAttribDC, text, length, &size);
    return CSize(size);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC metrics) const {
    return ::GetTextMetricsW(m_hAttribDC, metrics);
}
