#include "tests/support/gui/choosers.h"

#include "tests/support/gui/gui_harness.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

void seeCommon(qzSeenChooser* seen, wxDialog* dialog, const wxString& message) {
    ++seen->shown;
    seen->message = message.utf8_string();
    seen->style = dialog->GetWindowStyleFlag();
    seen->parent = dialog->GetParent();
}

} // namespace

#ifdef __WXGTK__
std::string qzChooserFolder(wxWindow* dialog) {
    // wx keeps the start folder of a GTK chooser only in the native widget; its headers are not
    // installed, so the one function is looked up in the loaded toolkit.
    using GetFolder = char* (*)(void* chooser);
    static auto getFolder =
        reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    static auto freeString = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_free"));
    if (getFolder == nullptr || freeString == nullptr)
        return "(no native chooser)";
    char* folder = getFolder(dialog->GetHandle());
    std::string result = folder != nullptr ? folder : "";
    freeString(folder);
    return result;
}

namespace {

// The few GTK and GLib functions the listing needs, looked up in the loaded toolkit as above.
template <typename F> F gtk(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct TreeIter { // GtkTreeIter's public layout
    int stamp;
    void* user_data[3];
};

struct GList {
    void* data;
    GList* next;
    GList* prev;
};

bool isA(void* instance, const char* getType) {
    static auto check = gtk<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    auto type = gtk<unsigned long (*)()>(getType);
    return check != nullptr && type != nullptr && check(instance, type());
}

// The chooser's file view: the tree view its builder names "browse_files_tree_view".
void findFileView(void* widget, void** found) {
    static auto forall =
        gtk<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
    static auto name = gtk<const char* (*)(void*)>("gtk_buildable_get_name");
    if (*found != nullptr)
        return;
    if (isA(widget, "gtk_tree_view_get_type") && name != nullptr && name(widget) != nullptr &&
        std::string(name(widget)) == "browse_files_tree_view") {
        *found = widget;
        return;
    }
    if (isA(widget, "gtk_container_get_type"))
        forall(
            widget, [](void* child, void* data) { findFileView(child, static_cast<void**>(data)); },
            found);
}

// What the first column's text cell shows for one row.
std::string shownText(void* column, void* model, TreeIter* iter) {
    static auto setData =
        gtk<void (*)(void*, void*, TreeIter*, int, int)>("gtk_tree_view_column_cell_set_cell_data");
    static auto cells = gtk<GList* (*)(void*)>("gtk_cell_layout_get_cells");
    static auto get = gtk<void (*)(void*, const char*, ...)>("g_object_get");
    static auto freeList = gtk<void (*)(GList*)>("g_list_free");
    static auto freeString = gtk<void (*)(void*)>("g_free");
    setData(column, model, iter, 0, 0);
    std::string text;
    GList* all = cells(column);
    for (GList* c = all; c != nullptr; c = c->next) {
        if (!isA(c->data, "gtk_cell_renderer_text_get_type"))
            continue;
        char* value = nullptr;
        get(c->data, "text", &value, nullptr);
        text = value != nullptr ? value : "";
        freeString(value);
        break;
    }
    freeList(all);
    return text;
}

} // namespace

std::vector<std::string> qzChooserListedNames(wxWindow* dialog) {
    static auto getModel = gtk<void* (*)(void*)>("gtk_tree_view_get_model");
    static auto getColumn = gtk<void* (*)(void*, int)>("gtk_tree_view_get_column");
    static auto first = gtk<int (*)(void*, TreeIter*)>("gtk_tree_model_get_iter_first");
    static auto next = gtk<int (*)(void*, TreeIter*)>("gtk_tree_model_iter_next");
    std::vector<std::string> names;
    void* view = nullptr;
    findFileView(dialog->GetHandle(), &view);
    void* model = view != nullptr ? getModel(view) : nullptr;
    if (model == nullptr)
        return names;
    void* column = getColumn(view, 0);
    TreeIter iter{};
    for (int more = first(model, &iter); more; more = next(model, &iter))
        names.push_back(shownText(column, model, &iter));
    return names;
}

#else
// Elsewhere a native chooser does not exist before it runs, which the testing hook prevents:
// its folder is the one wx hands it, and it lists nothing.
std::string qzChooserFolder(wxWindow* dialog) {
    if (auto* dir = dynamic_cast<wxDirDialog*>(dialog))
        return dir->GetPath().utf8_string();
    if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
        return file->GetDirectory().utf8_string();
    return {};
}

std::vector<std::string> qzChooserListedNames(wxWindow*) {
    return {};
}
#endif

int qzExpectFileChooser::OnInvoked(wxFileDialog* dialog) const {
    seeCommon(seen_, dialog, dialog->GetMessage());
    seen_->wildcard = dialog->GetWildcard().utf8_string();
    seen_->directory = dialog->GetDirectory().utf8_string();
    if (path_.empty())
        return wxID_CANCEL;
    dialog->SetPath(wxString::FromUTF8(path_));
    // The native chooser selects the file once it has read the folder.
    qzWaitFor([dialog] { return !dialog->GetPath().empty(); });
    return wxID_OK;
}

int qzExpectDirChooser::OnInvoked(wxDirDialog* dialog) const {
    seeCommon(seen_, dialog, dialog->GetMessage());
    // The native chooser takes up its start folder once it runs events.
    qzWaitFor([&] { return !(seen_->directory = qzChooserFolder(dialog)).empty(); }, 2000);
    if (path_.empty())
        return wxID_CANCEL;
    // The native dialog takes its answer only from an accepted chooser; the answer lands where
    // GetPath reads it.
    dialog->wxDirDialogBase::SetPath(wxString::FromUTF8(path_));
    return wxID_OK;
}
