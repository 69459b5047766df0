#include "app/servers/vendor_details.h"

#include "app/app_state.h"
#include "app/page_list.h"
#include "app/servers/server_handlers.h"
#include "app/servers/server_pages.h"

#include <wx/utils.h>

namespace {

enum : int { kVendorPage = 2 };

// Replaces the list with the product's details; false when the server has none to show.
bool showProductDetails(SimpleWidget* list, const std::string& vendor, const std::string& product) {
    wxBusyCursor busy;
    Connection* conn = OpenSelectedServer(nullptr);
    if (!conn)
        return true;
    std::vector<std::string> details = ReadProductDetails(conn, vendor, product);
    if (details.empty())
        return false;
    ClearItems(list);
    AppendItems(list, ProductDetailBlock(vendor, product, details));
    AppendItems(list, {kVendorBackItem});
    return true;
}

// Page 2: a keyed line is a product of its vendor, or the way back to the summary. True when
// the selection was handled so.
bool selectVendorLine(SimpleWidget* list, const SimpleItem& item) {
    if (!item.value)
        return false;
    if (*item.value == SplitListItem(kVendorBackItem).key) {
        ShowVendorSummary();
        return true;
    }
    const std::string product = ProductOfLine(item.label);
    return !product.empty() && showProductDetails(list, *item.value, product);
}

} // namespace

void ShowVendorSummary() {
    SimpleWidget* list = TheAppState().vendorDisplay;
    wxBusyCursor busy;
    Connection* conn = OpenSelectedServer(nullptr);
    if (!conn)
        return;
    ClearItems(list);
    VendorSummary summary = ReadVendorSummary(conn);
    if (summary.failure) {
        ShowServerMessage(*summary.failure);
        return;
    }
    AppendItems(list, VendorSummaryItems(summary));
}

void OnDisplayListSelect(SimpleWidget* list, const int*, const int*) {
    const int n = list->NextSelected(list, 1);
    if (n == 0)
        return;
    // A copy: the handlers below may replace the list's items.
    const SimpleItem item = list->items[static_cast<size_t>(n - 1)];
    SimpleWidget* nb = TheAppState().notebook;
    if (nb && nb->GetPage(nb) == kVendorPage && selectVendorLine(list, item))
        return;
    if (std::optional<std::string> server = ServerOfInfoLine(item.label)) {
        TheAppState().serverOverride = *server;
        ShowServerInfo();
    }
}
