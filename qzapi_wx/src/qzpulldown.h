// Option menus: a container panel with an optional title label and a drop-down choice whose
// items each carry the menu's callback with their own client data.
#pragma once

#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/options.h"
#include "qzapi_wx/src/widget.h"

#include <wx/choice.h>

#include <memory>
#include <vector>

constexpr int QZR_MENU_ITEM = 20; // the chosen item object

class qzwxChoiceContainer;

// One item: a user's choice calls callback.function (container, callback.clientData, record
// (2, index, item)).
struct qzPulldownWidgetItem {
    std::string label;
    qzwxChoiceContainer* parent = nullptr;
    qzCallbackPair callback;
};

class qzwxChoice : public wxChoice, public qzCBWidget {
  public:
    qzwxChoice(wxWindow* parent, const std::string& name);
    ~qzwxChoice() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;
    wxSize DoGetBestSize() const override;

    qzPulldownWidgetItem* lastChosen = nullptr;
};

// Resources 13, 28, 36-39 and 4 are the container's own; the rest go to the choice.
class qzwxChoiceContainer : public qzwxPanel {
  public:
    qzwxChoiceContainer(wxWindow* parent, const std::string& name);
    ~qzwxChoiceContainer() override { qzReleaseWidget(this); }
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool ProcessEvent(wxEvent& event) override;

    void AppendItem(const std::string& label, qzWord clientData);
    // An index outside 0 ... count - 1 appends.
    void InsertItem(int index, const std::string& label, qzWord clientData);
    void ReplaceItemText(int index, const std::string& label);
    void RemoveItem(int index);
    void RemoveItem(const std::string& label);
    void RemoveAll();
    int IndexOf(const qzPulldownWidgetItem* item) const;

    qzwxChoice* choice = nullptr;
    std::vector<std::unique_ptr<qzPulldownWidgetItem>> items;
    qzCallbackFn itemFunction = nullptr; // for items added later
};

struct qzMenuEntry {
    const char* label = nullptr;
    qzWord clientData = 0;
    const void* subItems = nullptr;
};

struct qzMenuSpec {
    const char* title = nullptr; // "" or null: no title
    int current = 0;
    qzWord userData = 0;
    int columns = 0;
    int type = 0;  // only the plain option menu (0) is provided
    int count = 0; // 0: up to the first entry with neither label nor sub-items
    const qzMenuEntry* items = nullptr;
};

// The plain option menu; a pull-down type or sub-items still give the plain menu of the labels.
// *out (when given) becomes 0.
qzHandle qzCreateOptionMenu(qzHandle parent, const char* name, const qzPosition* position,
                            const qzCallbackPair* callback, const qzOptions* extra,
                            const qzMenuSpec* spec, qzWord* out = nullptr);
// Chooses item index without calling anything.
void qzSetSelection(qzHandle w, int index);
// The chosen item (from 0), -1 for none.
int qzGetSelection(qzHandle w);
