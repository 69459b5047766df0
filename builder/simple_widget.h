// The form builder's record of one container, widget, end marker or binding.
#pragma once

#include "qzapi_wx/src/types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Kind codes; 0, 1, 12, 20 and 21 are not used.
enum : int {
    SimpleKindLabel = 2,
    SimpleKindButton = 3,
    SimpleKindTextInput = 4,
    SimpleKindRadioBox = 5,
    SimpleKindOptionMenu = 6,
    SimpleKindToggle = 7,
    SimpleKindList = 8,
    SimpleKindMultiList = 9,
    SimpleKindForm = 10,
    SimpleKindBox = 11,
    SimpleKindEndBox = 13,
    SimpleKindNotebook = 14,
    SimpleKindEndNotebook = 15,
    SimpleKindTab = 16,
    SimpleKindEndTab = 17,
    SimpleKindTable = 18,
    SimpleKindEndTable = 19,
    SimpleKindEmptyCell = 22,
    SimpleKindSeparator = 23,
    SimpleKindBrowseFile = 24,
    SimpleKindBrowseDirectory = 25,
    SimpleKindListEdit = 26,
};

// Record flags.
enum : int {
    SimpleHidden = 0x01,
    SimpleSubordinate = 0x02,
    SimpleBeingRead = 0x04,
    SimplePaired = 0x08,
    SimpleAppended = 0x10,
    SimpleReadSelected = 0x20,
};

// Frame styles of boxes and tables.
enum : int {
    SimpleFrameFramed = 0x01,
    SimpleFrameSunken = 0x20,
    SimpleFrameRaised = 0x40,
};

// Alignment codes: horizontal 1 left, 2 center, 3 right; vertical 1 top, 2 center, 3 bottom.
enum : int {
    SimpleAlignUnset = 0,
    SimpleAlignLeft = 1,
    SimpleAlignTop = 1,
    SimpleAlignCenter = 2,
    SimpleAlignRight = 3,
    SimpleAlignBottom = 3,
};

struct SimpleWidget;

// An item of a radio box, option menu or list; without a value its label is reported.
struct SimpleItem {
    std::string label;
    std::optional<std::string> value;
    int selected = 0;
};

struct SimpleCell {
    SimpleWidget* widget = nullptr;
    int alignH = SimpleAlignUnset, alignV = SimpleAlignUnset;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Fields of forms, boxes, tabs, tables and notebooks.
struct SimpleContainerData {
    int marginX = 0, marginY = 0;
    int columnSpacing = 10, rowSpacing = 10;
    int alignH = 3, alignV = 3;
    int frameStyle = 0;
    // Flow containers (form, box, tab).
    int cursorX = 0, cursorY = 0, rowTop = 0, rightExtent = 0, bottomExtent = 0;
    // Tables: the cells used, grown one row of `columns` at a time.
    int columns = 0;
    std::vector<SimpleCell> cells;
    int rowsAllocated = 0;
    std::vector<int> columnWidth, requestedWidth, columnAlignH, columnAlignV;
    std::vector<int> rowHeight; // from EndSimpleTable on
    // Notebooks.
    std::vector<SimpleWidget*> tabs;
    int currentPage = 0; // 0-based
};

struct SimpleWidget {
    int kind = 0;
    int flags = 0;
    qzHandle native = nullptr;
    std::string name;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;

    void (*Move)(SimpleWidget* record, int x, int y) = nullptr;
    void (*Show)(SimpleWidget* record) = nullptr;
    void (*Hide)(SimpleWidget* record) = nullptr;

    SimpleContainerData container;
    void (*SetPage)(SimpleWidget* notebook, int page) = nullptr;
    int (*GetPage)(SimpleWidget* notebook) = nullptr;
    void (*OnPageChange)(SimpleWidget* notebook, int page) = nullptr;

    // Widgets (kinds 2 to 9). `text` is a label's text, a button's text, a toggle's shown text
    // or a tab's label.
    std::string labelText;
    bool labelAbove = false;
    int gap = 0; // gap right of a label on the left, else the indent
    std::string text;
    qzHandle labelNative = nullptr;
    std::optional<std::string> keptText; // text input, until realization
    int columns = 0;                     // text input and lists
    int fieldWidth = 0;                  // text input: the field's width as laid out
    std::vector<SimpleItem> items;
    int perRow = 0;
    int choice = 0; // 0-based
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    int menuWidth = 0;
    std::string offValue, onValue;
    int state = 0;
    int rows = 0; // visible list rows
    std::optional<std::string> itemSeparator;
    SimpleWidget* paired = nullptr;
    int pairedItem = 0; // the item, or for a toggle the state, that shows the paired input
    SimpleWidget* appended = nullptr;
    std::optional<std::string> appendedSeparator;
    std::shared_ptr<void> binding; // bindings (24, 25, 26)
    // Bindings: called at realization to attach the binding's handler to its button.
    void (*Attach)(SimpleWidget* binding) = nullptr;

    void (*SetText)(SimpleWidget* record, const char* text) = nullptr;
    std::optional<std::string> (*GetText)(SimpleWidget* record) = nullptr;
    void (*SetSelection)(SimpleWidget* record, int n) = nullptr;
    int (*GetSelection)(SimpleWidget* record) = nullptr;
    void (*SetState)(SimpleWidget* record, int v) = nullptr;
    int (*GetState)(SimpleWidget* record) = nullptr;
    void (*SelectItem)(SimpleWidget* list, int n, int on) = nullptr;
    int (*IsSelected)(SimpleWidget* list, int n) = nullptr;
    int (*NextSelected)(SimpleWidget* list, int from) = nullptr;
    void (*InsertItem)(SimpleWidget* list, int n, const char* itemText) = nullptr;
    void (*DeleteItems)(SimpleWidget* list, int n, int k) = nullptr;
    void (*ReplaceItem)(SimpleWidget* list, int n, const char* itemText) = nullptr;
    void (*ClearItems)(SimpleWidget* list) = nullptr;

    // Set by the application; none means nothing is called.
    void (*OnActivate)(SimpleWidget* record) = nullptr;
    void (*OnEnter)(SimpleWidget* record, const char* text) = nullptr;
    void (*OnChange)(SimpleWidget* record, int n) = nullptr;
    // Both arrays are 1-based item numbers ended by 0.
    void (*OnSelect)(SimpleWidget* list, const int* deselected, const int* selected) = nullptr;

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

inline bool SimpleIsFlowKind(int kind) {
    return kind == SimpleKindForm || kind == SimpleKindBox || kind == SimpleKindTab;
}

// Kinds that get a toolkit widget of their own.
inline bool SimpleHasToolkitWidget(int kind) {
    return (kind >= SimpleKindLabel && kind <= SimpleKindBox) || kind == SimpleKindNotebook ||
           kind == SimpleKindTab || kind == SimpleKindTable;
}
