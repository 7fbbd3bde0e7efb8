// The handle table, stock objects, selection into device contexts and object queries.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "gdi.h"

namespace gdi {

namespace {

// Handles are slot numbers with an 8-bit generation, as on Windows: a freed slot is taken again
// first, and the same value comes back only after 256 reuses of its slot, so that a stale
// handle finds nothing and handle values stay few (the class library keeps a wrapper per value).
constexpr int kIndexBits = 24;
// Also the largest slot number a handle can carry. Register stops adding slots at this count,
// because the last index plus one must still fit in 24 bits.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// A slot without an object is free. Its generation outlives the object, which lets an old handle
// be told from the one now in use.
struct Slot {
    std::unique_ptr<Object> object;
    uint32_t generation = 0;
};

// Slots are addressed by index and never removed. A pointer to a slot holds only until Register
// adds another, since the vector may move; the objects themselves stay where they are.
struct Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
};

// Never destroyed: objects that own others (a brush its picture, an icon its bitmaps) destroy
// them through the table, which must outlive every object still in it at exit.
Table& Objects() {
    static Table* table = new Table;
    return *table;
}

// The low two bits stay zero, the slot number sits above them and the generation above that. Index
// 0 with generation 0 gives 4, and index 2 with generation 1 gives 0x0400000C. Adding one to the
// index keeps the first slot from yielding a null handle.
HGDIOBJ HandleOf(uint32_t index, uint32_t generation) {
    uint64_t value = (uint64_t(generation & 0xFF) << (kIndexBits + 2)) | (uint64_t(index + 1) << 2);
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(value));
}

// Undoes HandleOf and returns null for whatever does not name a live object. The caller holds the
// engine lock for as long as it uses the slot.
Slot* SlotOf(HGDIOBJ handle) {
    uint64_t value = reinterpret_cast<uintptr_t>(handle);
    uint64_t number = (value >> 2) & kIndexMask;
    // Null has slot number zero and ends here, as do values with low bits set or with bits above
    // the generation.
    if ((value & 3) != 0 || number == 0 || (value >> (kIndexBits + 2)) > 0xFF)
        return nullptr;
    Table& table = Objects();
    if (number > table.slots.size())
        return nullptr;
    Slot& slot = table.slots[number - 1];
    // Rebuilding the handle from the slot's current generation rejects one left over from an
    // earlier object in the same slot.
    if (!slot.object || HandleOf(static_cast<uint32_t>(number - 1), slot.generation) != handle)
        return nullptr;
    return &slot;
}

// Builds a new object at each call; StockObject keeps the result so that each index is made once.
Object* MakeStock(int index) {
    auto brush = [](COLORREF colour, UINT style) {
        auto object = std::make_unique<Brush>();
        object->log = LOGBRUSH{style, colour, 0};
        return object;
    };
    auto pen = [](COLORREF colour, UINT style) {
        auto object = std::make_unique<Pen>();
        object->log = LOGPEN{style, POINT{style == PS_NULL ? 0 : 1, 0}, colour};
        return object;
    };
    std::unique_ptr<Object> object;
    switch (index) {
    case WHITE_BRUSH:
        object = brush(RGB(255, 255, 255), BS_SOLID);
        break;
    case LTGRAY_BRUSH:
        object = brush(RGB(192, 192, 192), BS_SOLID);
        break;
    case GRAY_BRUSH:
        object = brush(RGB(128, 128, 128), BS_SOLID);
        break;
    case DKGRAY_BRUSH:
        object = brush(RGB(64, 64, 64), BS_SOLID);
        break;
    case BLACK_BRUSH:
        object = brush(RGB(0, 0, 0), BS_SOLID);
        break;
    case NULL_BRUSH:
        object = brush(RGB(0, 0, 0), BS_NULL);
        break;
    case WHITE_PEN:
        object = pen(RGB(255, 255, 255), PS_SOLID);
        break;
    case BLACK_PEN:
        object = pen(RGB(0, 0, 0), PS_SOLID);
        break;
    case NULL_PEN:
        object = pen(RGB(0, 0, 0), PS_NULL);
        break;
    case DEFAULT_PALETTE: {
        auto palette = std::make_unique<Palette>();
        const RGBQUAD* table = DefaultColorTable(8);
        // Takes the first ten and the last ten colours of the 256-colour table, which makes 20
        // entries.
        for (int i :
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255})
            palette->entries.push_back(
                PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
        object = std::move(palette);
        break;
    }
    default: {
        // Fonts leave through their own return and skip the Register call below; an index that
        // NewStockFont does not know gives null.
        Font* font = NewStockFont(index);
        if (font == nullptr)
            return nullptr;
        font->stock = true;
        return font;
    }
    }
    // Marked before it enters the table, so that DeleteObject can never find it unmarked.
    object->stock = true;
    // Taken before the move, which leaves the unique_ptr empty.
    Object* raw = object.get();
    return Register(std::move(object)) != nullptr ? raw : nullptr;
}

} // namespace

// Recursive because the entry points hold it while they call Lookup, Register or Destroy, which
// lock it again.
std::recursive_mutex& EngineLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Takes ownership and gives the object its handle. When the table is full the result is null, the
// last error is set and the object dies with the parameter.
HGDIOBJ Register(std::unique_ptr<Object> object) {
    Guard guard(EngineLock());
    Table& table = Objects();
    uint32_t index;
    if (!table.free.empty()) {
        index = table.free.back();
        table.free.pop_back();
    } else if (table.slots.size() < kIndexMask) {
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.emplace_back();
    } else {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Bound only after the table has grown, since emplace_back may move the slots.
    Slot& slot = table.slots[index];
    object->handle = HandleOf(index, slot.generation);
    slot.object = std::move(object);
    return slot.object->handle;
}

// The lock taken here ends on return, so a caller that uses the pointer must hold the lock itself,
// or another thread could destroy the object.
Object* Lookup(HGDIOBJ handle) {
    Guard guard(EngineLock());
    Slot* slot = SlotOf(handle);
    return slot != nullptr ? slot->object.get() : nullptr;
}

// Frees the object at once, whatever its selection count; DeleteObject and LetGo are where the
// count is checked. The object must not be null, and one that its slot does not hold is left
// alone.
void Destroy(Object* object) {
    Guard guard(EngineLock());
    Slot* slot = SlotOf(object->handle);
    if (slot == nullptr || slot->object.get() != object)
        return;
    // Destroyed after leaving the table: an icon's destructor destroys its bitmaps in turn.
    std::unique_ptr<Object> doomed = std::move(slot->object);
    // From here on the old handle no longer matches. The generation wraps from 255 to 0, in step
    // with the eight bits in the handle.
    slot->generation = (slot->generation + 1) & 0xFF;
    Objects().free.push_back(static_cast<uint32_t>(slot - Objects().slots.data()));
    doomed.reset();
}

// Counts one more device context that uses the object; each call is paired with a LetGo.
void Hold(Object* object) {
    if (object != nullptr)
        ++object->selections;
}

// Carries out a deletion that DeleteObject put off. For a brush selected in two DCs and then
// deleted, the first call takes the count from 2 to 1 and keeps it, the second reaches 0 and
// destroys it.
void LetGo(Object* object) {
    if (object == nullptr)
        return;
    --object->selections;
    if (object->selections == 0 && object->deletePending)
        Destroy(object);
}

// The kept pointers stay good because DeleteObject leaves stock objects alone. A failure is not
// remembered, so the next call tries again.
Object* StockObject(int index) {
    static std::unordered_map<int, Object*> made;
    Guard guard(EngineLock());
    auto found = made.find(index);
    if (found != made.end())
        return found->second;
    Object* object = MakeStock(index);
    if (object != nullptr)
        made[index] = object;
    return object;
}

} // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int index) {
    Object* object = StockObject(index);
    return object != nullptr ? object->handle : nullptr;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    Guard guard(EngineLock());
    Object* object = Lookup(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind) {
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Dc:
        return static_cast<Dc*>(object)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Pen:
        return static_cast<Pen*>(object)->extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Palette:
        return OBJ_PAL;
    case Kind::Region:
        return OBJ_REGION;
    // Icons share the table but have no type to report, so they end in the same error as a bad
    // handle.
    case Kind::Icon:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

namespace {

// Puts an object into a DC's slot and returns the handle of the one it replaces. Selecting the
// current object again changes no count.
template <class T> HGDIOBJ Swap(T*& slot, T* object) {
    T* previous = slot;
    if (previous == object)
        return object->handle;
    Hold(object);
    slot = object;
    // Read before LetGo, which may destroy the previous object if its deletion was pending.
    HGDIOBJ handle = previous != nullptr ? previous->handle : nullptr;
    LetGo(previous);
    return handle;
}

} // namespace

HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ handle) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    Object* object = Lookup(handle);
    if (dc == nullptr || object == nullptr)
        return nullptr;
    switch (object->kind) {
    case Kind::Pen:
        return Swap(dc->pen, static_cast<Pen*>(object));
    case Kind::Brush:
        return Swap(dc->brush, static_cast<Brush*>(object));
    case Kind::Font:
        return Swap(dc->font, static_cast<Font*>(object));
    case Kind::Bitmap: {
        auto* bitmap = static_cast<Bitmap*>(object);
        // A bitmap goes only into a memory DC, and into one DC at a time.
        if (!dc->memory || (bitmap->owner != nullptr && bitmap->owner != dc)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Bitmap* previous = dc->bitmap;
        // Must come before Swap, which may destroy the previous bitmap. Reselecting the same
        // bitmap clears its owner here and sets it again below.
        if (previous != nullptr && previous->owner == dc)
            previous->owner = nullptr;
        // Stock bitmaps get no owner, so several DCs can hold one together.
        if (!bitmap->stock)
            bitmap->owner = dc;
        return Swap(dc->bitmap, bitmap);
    }
    default:
        // Palettes go through SelectPalette; clipping regions are not kept by this engine.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// The handle is lent: the selection count does not change.
HGDIOBJ WINAPI GetCurrentObject(HDC dcHandle, UINT type) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return nullptr;
    Object* object = nullptr;
    switch (type) {
    case OBJ_PEN:
        object = dc->pen;
        break;
    case OBJ_BRUSH:
        object = dc->brush;
        break;
    case OBJ_FONT:
        object = dc->font;
        break;
    case OBJ_PAL:
        object = dc->palette;
        break;
    case OBJ_BITMAP:
        object = dc->bitmap;
        break;
    default:
        break;
    }
    return object != nullptr ? object->handle : nullptr;
}

// TRUE does not mean that the object is gone. A stock object stays untouched, and a selected one
// keeps working until the last DC lets it go. DCs and icons are refused.
BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    Guard guard(EngineLock());
    Object* object = Lookup(handle);
    if (object == nullptr || object->kind == Kind::Dc || object->kind == Kind::Icon)
        return FALSE;
    if (object->stock)
        return TRUE;
    if (object->selections > 0)
        object->deletePending = true;
    else
        Destroy(object);
    return TRUE;
}

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
    Guard guard(EngineLock());
    Object* object = Lookup(handle);
    if (object == nullptr)
        return 0;
    // Copies no more than the caller's size and returns the bytes written; without a buffer it
    // returns the full length. A palette's two-byte count asked for with size 4 gives 2, and a
    // size of zero or less gives 0.
    auto give = [&](const void* data, int length) {
        if (buffer == nullptr)
            return length;
        int copied = size < length ? size : length;
        if (copied <= 0)
            return 0;
        memcpy(buffer, data, static_cast<size_t>(copied));
        return copied;
    };
    switch (object->kind) {
    case Kind::Bitmap:
        return DescribeBitmap(*static_cast<Bitmap*>(object), size, buffer);
    case Kind::Pen: {
        const Pen& pen = *static_cast<Pen*>(object);
        if (!pen.extended)
            return give(&pen.log, sizeof(LOGPEN));
        // An extended pen is described with its style's entries after the header.
        std::vector<uint8_t> described(offsetof(EXTLOGPEN, elpStyleEntry) +
                                       std::max<size_t>(pen.userStyle.size(), 1) * sizeof(DWORD));
        EXTLOGPEN header = {
            pen.style, static_cast<DWORD>(pen.log.lopnWidth.x),  BS_SOLID, pen.log.lopnColor,
            0,         static_cast<DWORD>(pen.userStyle.size()), {0}};
        // Stops short of the header's own style entry; the entries follow from the pen's list.
        memcpy(described.data(), &header, offsetof(EXTLOGPEN, elpStyleEntry));
        if (!pen.userStyle.empty())
            memcpy(described.data() + offsetof(EXTLOGPEN, elpStyleEntry), pen.userStyle.data(),
                   pen.userStyle.size() * sizeof(DWORD));
        // This size hides the parameter of the same name, but give captured the caller's, so the
        // copy is still limited by the buffer.
        const size_t size =
            offsetof(EXTLOGPEN, elpStyleEntry) + pen.userStyle.size() * sizeof(DWORD);
        // Without style entries the length is raised to a whole EXTLOGPEN, whose single entry is
        // zero.
        return give(described.data(), static_cast<int>(std::max(size, sizeof(EXTLOGPEN))));
    }
    case Kind::Brush:
        return give(&static_cast<Brush*>(object)->log, sizeof(LOGBRUSH));
    case Kind::Font:
        return give(&static_cast<Font*>(object)->log, sizeof(LOGFONTW));
    case Kind::Palette: {
        WORD count = static_cast<WORD>(static_cast<Palette*>(object)->entries.size());
        return give(&count, sizeof count);
    }
    default:
        return 0;
    }
}
