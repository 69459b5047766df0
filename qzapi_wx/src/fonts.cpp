/*
 * Keeps the program's fonts by integer id and fills the table from keyword descriptions, native
 * platform descriptions or the font dialog. Both define functions check the id before they read
 * the description, and a bad id or description ends the program through qzRuntimeError instead of
 * returning an error. Each font sits in its own heap object, so a pointer from qzFindFont survives
 * growth of the map.
 */
#include "qzapi_wx/src/fonts.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/input_seat.h"
#include "qzapi_wx/src/strings.h"
#include "qzapi_wx/src/widget.h"

#include <wx/fontdlg.h>
#include <wx/settings.h>

#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Entries are never removed while the program runs.
std::unordered_map<int, std::unique_ptr<wxFont>> fontTable;

// These defaults stand for keywords left out: "pointsize=8" alone gives an upright swiss font of
// normal weight, not underlined and with no face name.
struct FontAttributes {
    int pointSize = 10;
    wxFontFamily family = wxFONTFAMILY_SWISS;
    wxFontStyle style = wxFONTSTYLE_NORMAL;
    wxFontWeight weight = wxFONTWEIGHT_NORMAL;
    bool underline = false;
    std::string face;
};

template <typename T> struct Word {
    std::string_view text;
    T value;
};

const Word<wxFontFamily> families[] = {
    {"DEFAULT", wxFONTFAMILY_DEFAULT},   {"DECORATIVE", wxFONTFAMILY_DECORATIVE},
    {"ROMAN", wxFONTFAMILY_ROMAN},       {"SCRIPT", wxFONTFAMILY_SCRIPT},
    {"SWISS", wxFONTFAMILY_SWISS},       {"MODERN", wxFONTFAMILY_MODERN},
    {"TELETYPE", wxFONTFAMILY_TELETYPE},
};
const Word<wxFontStyle> styles[] = {
    {"NORMAL", wxFONTSTYLE_NORMAL}, {"SLANT", wxFONTSTYLE_SLANT}, {"ITALIC", wxFONTSTYLE_ITALIC}};
const Word<wxFontWeight> weights[] = {
    {"NORMAL", wxFONTWEIGHT_NORMAL}, {"LIGHT", wxFONTWEIGHT_LIGHT}, {"BOLD", wxFONTWEIGHT_BOLD}};
const Word<bool> booleans[] = {{"TRUE", true}, {"FALSE", false}};

// Case-sensitive, untrimmed: " SWISS" is no family.
template <typename T, size_t N>
T lookUp(const Word<T> (&words)[N], std::string_view value, const char* error) {
    for (const Word<T>& w : words) {
        if (w.text == value)
            return w.value;
    }
    // qzRuntimeError does not return, so no fallback value is needed here.
    qzRuntimeError(std::string(error) + std::string(value));
}

int parsePointSize(std::string_view value) {
    int size = 0;
    // end must reach the end of the value, so "8pt" is refused; " 8" and "+8" fail because
    // from_chars skips neither blanks nor a plus sign. A number too large for int is reported
    // through ec. A minus sign is accepted, so "-8" yields -8.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size, 10);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        qzRuntimeError("Font syntax error: Point size must be integer");
    return size;
}

// Keywords compare case-sensitively, and one given twice keeps its last value.
void applyAttribute(FontAttributes& font, std::string_view keyword, std::string_view value) {
    if (keyword == "pointsize")
        font.pointSize = parsePointSize(value);
    else if (keyword == "family")
        font.family = lookUp(families, value, "Font syntax error: Unknown font family: ");
    else if (keyword == "style")
        font.style = lookUp(styles, value, "Font syntax error: Unknown font style: ");
    else if (keyword == "weight")
        font.weight = lookUp(weights, value, "Font syntax error: Unknown font weight: ");
    else if (keyword == "underline")
        font.underline = lookUp(booleans, value, "Font syntax error: Unknown underline boolean: ");
    else if (keyword == "face")
        font.face = std::string(value);
    else
        qzRuntimeError("Font syntax error: Unknown keyword: " + std::string(keyword));
}

// keyword=value pairs separated by ","; a rest without "=" is ignored.
FontAttributes parseDescription(std::string_view text) {
    FontAttributes font;
    while (true) {
        // In "family=SWISS,pointsize=8" equals is 6 and comma is 12, so the value is the 5
        // characters from 7; dropping 13 characters leaves "pointsize=8" for the next pass.
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            break;
        // The keyword is everything before "=", commas included: "bold,family=SWISS" gives the
        // keyword "bold,family", which is fatal.
        const std::string_view keyword = text.substr(0, equals);
        const size_t comma = text.find(',', equals + 1);
        // On the last pair comma is npos; the count is then larger than what remains, and substr
        // cuts it to the rest of the text.
        const std::string_view value = text.substr(equals + 1, comma - (equals + 1));
        applyAttribute(font, keyword, value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return font;
}

void checkNewId(int id) {
    if (id < 0)
        qzRuntimeError("Can't have negative font ids.");
    if (fontTable.count(id) != 0)
        qzRuntimeError("Trying to use an occupied id for new font");
}

wxFont guiFont() {
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

// The font the user chose in a dialog over parent that starts from initial (when valid), or
// none when the dialog was cancelled.
wxFont askForFont(wxWindow* parent, const wxFont* initial) {
    wxFontData data;
    if (initial != nullptr)
        data.SetInitialFont(*initial);
    // When no modal box can run, the caller sees the same result as for a cancelled dialog.
    if (!qzCanRunModal())
        return wxNullFont;
    wxFontDialog dialog(parent, data);
    if (dialog.ShowModal() != wxID_OK)
        return wxNullFont;
    return dialog.GetFontData().GetChosenFont();
}

} // namespace

void qzDefineFont(int id, const char* description) {
    checkNewId(id);
    if (description == nullptr) {
        fontTable[id] = std::make_unique<wxFont>(guiFont());
        return;
    }
    const FontAttributes a = parseDescription(description);
    fontTable[id] = std::make_unique<wxFont>(a.pointSize, a.family, a.style, a.weight, a.underline,
                                             wxString::FromUTF8(a.face), wxFONTENCODING_DEFAULT);
}

char* qzGetFontDescription(int id) {
    const wxFont* font = qzFindFont(id);
    if (!qzToolkitActive() || font == nullptr)
        return nullptr;
    return qzCopyString(font->GetNativeFontInfoDesc().utf8_string());
}

void qzDefineFontFromDescription(int id, const char* description) {
    checkNewId(id);
    // Starting from the GUI font gives the null case its result; otherwise the native description
    // is applied to this copy.
    wxFont font = guiFont();
    if (description != nullptr && !font.SetNativeFontInfo(wxString::FromUTF8(description)))
        qzRuntimeError(std::string("Font syntax error: Unknown native font description: ") +
                       description);
    fontTable[id] = std::make_unique<wxFont>(font);
}

void qzChooseDefaultFont() {
    if (qzApplicationClosing())
        return;
    const wxFont chosen = askForFont(wxTheApp->GetTopWindow(), nullptr);
    // A cancelled dialog returns wxNullFont, which is not Ok, so the default font stays as it was.
    if (chosen.IsOk())
        qzGetApp()->defaultFont = chosen;
}

int qzChooseFont(qzHandle widget, int newId, int baseId) {
    if (!qzGuard(widget) || qzApplicationClosing())
        return 0;
    // Only equal, non-negative ids skip the check: (5, 5) may replace font 5, (5, 3) needs id 5 to
    // be free, and (-1, -1) is still fatal.
    if (newId != baseId || newId < 0)
        checkNewId(newId);
    // A baseId without a font gives null here, and the dialog then gets no initial font.
    const wxFont chosen =
        askForFont(wxGetTopLevelParent(widget->window), baseId >= 0 ? qzFindFont(baseId) : nullptr);
    if (!chosen.IsOk())
        return 0;
    // Replaced in place: pointers from qzFindFont stay valid.
    std::unique_ptr<wxFont>& entry = fontTable[newId];
    // entry is null when the subscript has just created it for an id not yet in the table.
    if (entry)
        *entry = chosen;
    else
        entry = std::make_unique<wxFont>(chosen);
    return 1;
}

// The id is not reserved: two calls with no definition in between return the same number.
int qzNewFontId() {
    int id = qzFirstFreeFontId;
    while (fontTable.count(id) != 0)
        ++id;
    return id;
}

const wxFont* qzFindFont(int id) {
    const auto it = fontTable.find(id);
    return it == fontTable.end() ? nullptr : it->second.get();
}

// Destroys the font objects, so pointers obtained from qzFindFont must not be used afterwards.
void qzReleaseFonts() {
    fontTable.clear();
}
