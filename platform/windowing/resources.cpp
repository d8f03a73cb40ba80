// A module's resources: dialog templates by number, pictures by name or
// number, icons by number; registered by the module as C++ data.
#include <deque>
#include <map>

#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Keeps each module's dialogs, bitmaps and icons in gTables and serves them through the Win32
// resource calls. FindResourceW turns a name or number into an Entry, whose address is the handle,
// and LoadResource turns that entry back into a pointer into the table. LoadBitmapW skips the
// handles and searches the table directly. Pointers given out stay tied to the table, so
// registering the module again or resetting ends them.
enum class Kind { Dialog, Bitmap, Icon };

struct Entry {
    HMODULE module;
    Kind kind;
    // Position in the module's list for this kind, not the resource number.
    size_t index;
};

std::map<HMODULE, ResourceTable> gTables;
std::deque<Entry> gEntries;  // what HRSRC handles point at; never moved

// The returned kind means something only when `known` comes back true; an unknown type also yields
// Dialog.
Kind KindOf(LPCWSTR type, bool* known) {
    *known = IS_INTRESOURCE(type);
    const auto id = reinterpret_cast<ULONG_PTR>(type);
    if (id == 5) return Kind::Dialog;
    if (id == 2) return Kind::Bitmap;
    if (id == 3) return Kind::Icon;
    *known = false;
    return Kind::Dialog;
}

bool Matches(const Picture& p, LPCWSTR name) {
    // A picture with id 0 has no number and is found by name alone.
    if (IS_INTRESOURCE(name)) return p.id != 0 && p.id == reinterpret_cast<ULONG_PTR>(name);
    return !p.name.empty() && SameNoCase(p.name, name);
}

// Null when the module has no table, the name is null or nothing matches.
const Picture* FindPicture(HMODULE module, LPCWSTR name, bool icon) {
    auto it = gTables.find(module);
    if (it == gTables.end() || !name) return nullptr;
    for (const Picture& p : icon ? it->second.icons : it->second.bitmaps)
        if (Matches(p, name)) return &p;
    return nullptr;
}

}  // namespace

void ResetResources() {
    gTables.clear();
    gEntries.clear();
}

}  // namespace windowing::internal

using namespace windowing::internal;
using windowing::Picture;
using windowing::ResourceTable;

namespace windowing {

// Replaces the module's whole table; nothing from the earlier one is merged in.
void RegisterResources(HMODULE module, ResourceTable table) {
    // Handles into the old table would dangle: they go with it.
    std::erase_if(gEntries, [module](const Entry& e) { return e.module == module; });
    gTables[module] = std::move(table);
}

}  // namespace windowing

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    bool known = false;
    const Kind kind = KindOf(type, &known);
    auto it = gTables.find(module);
    if (!known || !name || it == gTables.end()) return nullptr;
    const ResourceTable& t = it->second;
    std::optional<size_t> index;
    if (kind == Kind::Dialog) {
        // Dialogs are found by number only. The loop runs to the end, so the last of several equal
        // numbers counts, while the picture search below stops at the first.
        for (size_t i = 0; i < t.dialogs.size() && IS_INTRESOURCE(name); ++i)
            if (t.dialogs[i].first == reinterpret_cast<ULONG_PTR>(name)) index = i;
    } else {
        const auto& list = kind == Kind::Icon ? t.icons : t.bitmaps;
        for (size_t i = 0; i < list.size() && !index; ++i)
            if (Matches(list[i], name)) index = i;
    }
    if (!index) return nullptr;
    // Asking again for the same resource gives the same handle, and the list does not grow.
    for (Entry& e : gEntries)
        if (e.module == module && e.kind == kind && e.index == *index) return &e;
    gEntries.push_back(Entry{module, kind, *index});
    return &gEntries.back();
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    auto* e = static_cast<Entry*>(resource);
    bool live = false;
    // The handle is compared by address before it is read, so null or an unknown pointer ends in a
    // null result.
    for (Entry& x : gEntries) live = live || &x == e;
    if (!live || e->module != module) return nullptr;
    // An entry is made only for a module that has a table, so this finds one and does not create
    // it.
    ResourceTable& t = gTables[module];
    switch (e->kind) {
        // A dialog yields its raw template bytes; the other kinds yield the Picture object itself.
        case Kind::Dialog: return t.dialogs[e->index].second.data();
        case Kind::Bitmap: return &t.bitmaps[e->index];
        case Kind::Icon: return &t.icons[e->index];
    }
    return nullptr;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    const Picture* p = FindPicture(instance, name, false);
    // The pixel count must equal width times height, since CreateBitmap is told those sizes and
    // reads that many.
    if (!p || p->width <= 0 || p->height <= 0 ||
        p->pixels.size() != static_cast<size_t>(p->width) * static_cast<size_t>(p->height))
        return nullptr;
    // 32 bits per pixel, 8-8-8 with red at the top.
    std::vector<DWORD> bits(p->pixels.size());
    for (size_t i = 0; i < bits.size(); ++i) {
        const COLORREF c = p->pixels[i];
        // COLORREF keeps red in the low byte, so red and blue change places: 0x00332211 becomes
        // 0x00112233.
        bits[i] = (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
    }
    return CreateBitmap(p->width, p->height, 1, 32, bits.data());
}
