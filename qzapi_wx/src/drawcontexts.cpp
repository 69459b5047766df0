/*
 * Keeps a fixed table of use-counted entries, each pairing a widget with a wxDC. A slot is free
 * while its count is zero, so registering, finding and releasing share one static array and need
 * no separate free list.
 */
#include "qzapi_wx/src/drawcontexts.h"

#include <array>

namespace {

struct Entry {
    qzHandle widget = nullptr;
    wxDC* dc = nullptr;
    int uses = 0;
    bool owned = false;
};

std::array<Entry, qzDrawContextTableSize>& table() {
    static std::array<Entry, qzDrawContextTableSize> entries;
    return entries;
}

Entry* find(qzHandle widget) {
    for (Entry& e : table())
        if (e.uses > 0 && e.widget == widget)
            return &e;
    return nullptr;
}

} // namespace

bool qzRegisterDrawContext(qzHandle widget, wxDC* dc, bool owned) {
    // The first registration of a pair decides ownership: when the pair only counts up, the owned
    // argument is ignored.
    if (Entry* e = find(widget); e != nullptr && e->dc == dc) {
        ++e->uses;
        return true;
    }
    for (Entry& e : table()) {
        if (e.uses == 0) {
            e = Entry{widget, dc, 1, owned};
            return true;
        }
    }
    return false;
}

wxDC* qzFindDrawContext(qzHandle widget) {
    const Entry* e = find(widget);
    return e != nullptr ? e->dc : nullptr;
}

void qzReleaseDrawContext(qzHandle widget) {
    Entry* e = find(widget);
    // Two registrations need two releases: uses goes from 2 to 1 and returns here, then from 1 to
    // 0 and falls through to the clean-up.
    if (e == nullptr || --e->uses > 0)
        return;
    if (e->owned)
        delete e->dc;
    *e = Entry{};
}

int qzDrawContextCount() {
    int n = 0;
    for (const Entry& e : table())
        n += e.uses > 0 ? 1 : 0;
    return n;
}
