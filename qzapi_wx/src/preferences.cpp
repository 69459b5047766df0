/*
 * Creates the configuration store and fills in default settings. qzCreateConfigStore opens the
 * registry on Windows and a file in the user's configuration directory elsewhere;
 * qzInitPreferences then makes the store wx's global one and goes through the groups under
 * /VerURA. The store's current path is shared state: the group helpers move it, and bare entry
 * names are looked up relative to it. Values already stored are kept, except WorkingDirectory and
 * a false HD.
 */
#include "qzapi_wx/src/preferences.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#ifdef __WXMSW__
#include <wx/msw/regconf.h>
#else
#include <wx/fileconf.h>
#endif

namespace {

// One default: written when missing, or always when the group had to be created.
struct Default {
    const char* entry;
    enum { String, Integer, Boolean, Real } type;
    // The type decides which field is read: text for String, number for Integer and Boolean, real
    // for Real.
    const char* text;
    long number;
    double real;
};

void writeDefault(wxConfigBase* store, const Default& d) {
    switch (d.type) {
    case Default::String:
        store->Write(d.entry, wxString(d.text));
        break;
    case Default::Integer:
        store->Write(d.entry, d.number);
        break;
    case Default::Boolean:
        // The comparison yields a bool, which selects the bool overload of Write instead of the
        // long one.
        store->Write(d.entry, d.number != 0);
        break;
    case Default::Real:
        store->Write(d.entry, d.real);
        break;
    }
}

// Enters /VerURA/<group>; fills every entry when the group is new, else only the missing ones.
template <size_t N>
void fillGroup(wxConfigBase* store, const char* group, const Default (&defaults)[N]) {
    // The absolute path leaves the previous group first; otherwise the relative SetPath below
    // would nest this group inside it.
    store->SetPath("/VerURA");
    // Asked before entering, because SetPath can create a missing group and the answer would then
    // be yes.
    const bool existed = store->HasGroup(group);
    store->SetPath(group);
    for (const Default& d : defaults) {
        if (!existed || !store->HasEntry(d.entry))
            writeDefault(store, d);
    }
}

// Only groups that are missing get their entries.
template <size_t N>
void createGroupIfMissing(wxConfigBase* store, const char* group, const Default (&defaults)[N]) {
    store->SetPath("/VerURA");
    if (store->HasGroup(group))
        return;
    store->SetPath(group);
    for (const Default& d : defaults)
        writeDefault(store, d);
}

void initFilePathes(wxConfigBase* store) {
    // Read once at the start, since the last branch below may change the working directory.
    const wxString cwd = wxGetCwd();
    store->SetPath("/VerURA");
    const bool existed = store->HasGroup("FilePathes");
    store->SetPath("FilePathes");
    const char* const cwdEntries[] = {"OpenFrom", "SaveTo"};
    for (const char* entry : cwdEntries) {
        if (!existed || !store->HasEntry(entry))
            store->Write(entry, cwd);
    }
    if (!existed || !store->HasEntry("Preference"))
        store->Write("Preference", wxString("original"));
    // The first run stores the documents folder; later runs overwrite the entry with the start
    // directory, or with home if that is not writable.
    if (!existed || !store->HasEntry("WorkingDirectory")) {
        store->Write("WorkingDirectory", wxStandardPaths::Get().GetDocumentsDir());
    } else if (wxFileName::IsDirWritable(cwd)) {
        store->Write("WorkingDirectory", cwd);
    } else {
        // A program that cannot write where it started works from the home directory.
        const wxString home = wxGetHomeDir();
        store->Write("WorkingDirectory", home);
        wxSetWorkingDirectory(home);
    }
}

// In these tables {"GammaValue", Real, nullptr, 0, 1.0} writes the real 1.0, and the number 1 of
// HD is written as true.
const Default printOpts[] = {
    {"Transparent", Default::Boolean, nullptr, 0, 0},
    {"Compression", Default::Boolean, nullptr, 0, 0},
    {"GammaAdjust", Default::Boolean, nullptr, 0, 0},
    {"TransparentColor", Default::Integer, nullptr, 0, 0},
    {"GammaValue", Default::Real, nullptr, 0, 1.0},
    {"CompressionMethod", Default::Integer, nullptr, 0, 0},
    {"PrintType", Default::String, "PNG", 0, 0},
    {"Orientation", Default::String, "LANDSCAPE", 0, 0},
    {"Invert", Default::Boolean, nullptr, 0, 0},
    {"Target", Default::String, "File", 0, 0},
    {"HD", Default::Boolean, nullptr, 1, 0},
    {"PrintMode", Default::String, "RGB", 0, 0},
    {"PaperSize", Default::String, "Letter", 0, 0},
    {"PaperWidth", Default::Real, nullptr, 0, 8.5},
    {"PaperHeight", Default::Real, nullptr, 0, 11.0},
    {"Resolution", Default::Integer, nullptr, 300, 0},
};

const Default appFonts[] = {
    {"Family", Default::Integer, nullptr, 0, 0},    {"Weight", Default::Integer, nullptr, 2, 0},
    {"Style", Default::Integer, nullptr, 2, 0},     {"PointSize", Default::Integer, nullptr, 10, 0},
    {"Underline", Default::Boolean, nullptr, 0, 0},
};

const Default dndAcceptList[] = {{"CanAccept", Default::Integer, nullptr, 1, 0}};
const Default apiConfig[] = {{"Textout", Default::String, "UseMS", 0, 0}};
const Default sysMisc[] = {
    {"ClockOn", Default::Boolean, nullptr, 0, 0},
    {"PowerOn", Default::Boolean, nullptr, 0, 0},
};

} // namespace

#ifdef __WXMSW__
std::unique_ptr<wxConfigBase> qzCreateConfigStore() {
    return std::make_unique<wxRegConfig>("Tessaly");
}
#else
std::unique_ptr<wxConfigBase> qzCreateConfigStore() {
    // The layout is set before the directory is asked for, because it decides which path
    // GetUserConfigDir returns.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // A fresh account may have no configuration directory yet.
    const wxString dir = wxStandardPaths::Get().GetUserConfigDir();
    if (!wxFileName::DirExists(dir))
        wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL);
    return std::make_unique<wxFileConfig>("Tessaly", "", "", "", wxCONFIG_USE_LOCAL_FILE);
}
#endif

void qzInitPreferences(wxConfigBase* store) {
    // The global is a bare pointer, so the store must live as long as anything uses it through
    // wxConfigBase::Get.
    wxConfigBase::Set(store);
    initFilePathes(store);
    createGroupIfMissing(store, "DnDAcceptList", dndAcceptList);
    createGroupIfMissing(store, "APIConfig", apiConfig);
    fillGroup(store, "PrintOpts", printOpts);
    // fillGroup left the path in PrintOpts, so the bare name HD means that group's entry; this
    // must stay ahead of the next call, which moves the path. A stored false becomes true again.
    bool hd = true;
    if (store->Read("HD", &hd) && !hd)
        store->Write("HD", true);
    fillGroup(store, "AppFonts", appFonts);
    createGroupIfMissing(store, "SysMisc", sysMisc);
    store->SetPath("/VerURA");
    store->Flush();
}
