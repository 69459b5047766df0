// Placeholder until named values land.
#include "builder/values.h"

// The call is accepted without effect or error.
void SimpleComboInputPair(SimpleWidget*, int, SimpleWidget*) {}
void SimpleAppendInput(SimpleWidget*, SimpleWidget*, const char*) {}
void SimpleSetReadAll(SimpleWidget*) {}
void SimpleSetReadSelected(SimpleWidget*) {}
void SimpleSetListSeparator(SimpleWidget*, const char*) {}
// The record comes back as given, null included, so the call can wrap a creator call.
SimpleWidget* SimpleExcludeValue(SimpleWidget* record) {
    return record;
}
SimpleWidget* SimpleIncludeValue(SimpleWidget* record) {
    return record;
}
// The answer for an unknown name, here given for any name.
std::optional<std::string> SimpleGetValue(const char*) {
    return std::nullopt;
}
// The result for an unknown name; the text is not read.
int SimpleSetValue(const char*, const char*) {
    return -1;
}
// An empty listing, whatever the separator.
std::string SimpleGetValues(const char*) {
    return {};
}
void ScrolledListAdd(SimpleWidget*, SimpleWidget*, SimpleWidget*) {}
void ScrolledListInsertBefore(SimpleWidget*, SimpleWidget*, SimpleWidget*) {}
void ScrolledListInsertAfter(SimpleWidget*, SimpleWidget*, SimpleWidget*) {}
void ScrolledListDelete(SimpleWidget*, SimpleWidget*) {}
void ScrolledListEdit(SimpleWidget*, SimpleWidget*, SimpleWidget*) {}
