// Scrolled lists ("listBox") inside a proxy panel (name + "_form"), addressed through the
// panel's handle, items by 1-based position.
#pragma once

#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/options.h"
#include "qzapi_wx/src/widget.h"

#include <wx/listbox.h>

#include <string>
#include <vector>

enum : int {
    qzListBrowse = 1, // single selection the user cannot empty
    qzListSingle = 2,
    qzListMultiple = 4,
    qzListExtended = 8,
};

constexpr int QZR_ITEM_COUNT = 12;

// Reasons of the list callback. Its record: 0 reason, 1 position, 2 the item's text, 3 its
// length, 4 the selected texts, 5 their count, 6 their positions (int array); all released
// after the callback.
constexpr qzWord qzReasonSingleSelect = 23, qzReasonMultipleSelect = 24,
                 qzReasonExtendedSelect = 25, qzReasonBrowseSelect = 26, qzReasonDefaultAction = 27;

class qzapiListBox : public wxListBox, public qzCBWidget {
  public:
    qzapiListBox(wxWindow* parent, const std::string& name, long style, int policy);
    ~qzapiListBox() override { qzReleaseWidget(this); }
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;
    // The selection notification of a user's selection (or double-click when doubleClick).
    void Notify(bool doubleClick);
    // Appends text once the current handler has returned, together with every other item
    // appended so by then: wxGTK costs a pass over the whole list per insertion call on
    // multiple-selection lists, so 10,000 single appends would take seconds.
    void AppendLater(std::string utf8);
    // Inserts the items AppendLater holds; every toolkit list function does so first.
    void FlushAppends();
    void DropAppends() { pendingAppends.clear(); }

    int policy;
    int lastSelected = -1; // from 0

  private:
    std::vector<std::string> pendingAppends; // UTF-8
    bool flushQueued = false;
};

// Geometry, user data and destroy callback are its own; every other resource is the list's.
class qzwxProxyWidget : public qzwxPanel {
  public:
    qzwxProxyWidget(wxWindow* parent, const std::string& name);
    ~qzwxProxyWidget() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;

    qzapiListBox* list = nullptr;
};

struct qzListSpec {
    const char* const* items = nullptr;
    int count = 0;
    int visibleRows = 0;
    int policy = qzListBrowse;          // low 4 bits
    int selected = 0;                   // from 1; 0 none
    const qzWord* clientData = nullptr; // one per item, or null
};

// A policy outside 1, 2, 4, 8 is the fatal "Unknown combinations of style flags!".
qzHandle qzCreateList(qzHandle parent, const char* name, const qzPosition* position,
                      const qzCallbackPair* callback, const qzOptions* extra,
                      const qzListSpec* spec);

// Text arrays are malloc'ed arrays of malloc'ed strings, position arrays malloc'ed int arrays;
// the caller releases each with qzFree.
int qzListCount(qzHandle w);
void qzListFreeze(qzHandle w);
void qzListThaw(qzHandle w);
void qzListGetItems(qzHandle w, char*** texts, int* count);
void qzListGetSelectedItems(qzHandle w, char*** texts, int** positions, int* count);
int qzListGetSelected(qzHandle w, int** positions, int* count);
void qzListAddItem(qzHandle w, const char* text, int position);
// Appends text at the end, inserted into the wx list after the current handler returns (or
// earlier, when any other list function of the toolkit needs the list). For runs of appends.
void qzListAppendDeferred(qzHandle w, const char* text);
bool qzListIsSelected(qzHandle w, int position);
void qzListClear(qzHandle w);
void qzListDeleteItems(qzHandle w, int count, int position);
void qzListDeleteItem(qzHandle w, int position);
void qzListSelect(qzHandle w, int position, bool notify);
void qzListDeselect(qzHandle w, int position);
void qzListDeselectAll(qzHandle w);
void qzListSelectAll(qzHandle w);
void qzListInvertSelection(qzHandle w);
int qzListCountSelected(qzHandle w);
int qzListFirstSelected(qzHandle w);
char* qzListSelectedText(qzHandle w);
void qzListReplaceItem(qzHandle w, const char* text, int position);
void qzListSetTopItem(qzHandle w, int position);
// The first item shown (from 1); 0 when the list is empty or shows no item.
int qzListGetTopItem(qzHandle w);
