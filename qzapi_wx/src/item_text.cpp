#include "qzapi_wx/src/item_text.h"

#include <cstring>
#include <wx/strconv.h>

namespace {

// 0xA0 and above are Latin-1 in Windows-1252 too; the five bytes of 0x80 to 0x9F that it
// leaves undefined stand for the C1 controls of the same value, as Windows decodes them.
wxString windows1252(const char* bytes, size_t n) {
    static const wxCSConv conv(wxFONTENCODING_CP1252);
    wxString out;
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        wxString c = b >= 0x80 && b < 0xA0 ? wxString(bytes + i, conv, 1) : wxString();
        out += c.empty() ? wxString(wxUniChar(static_cast<unsigned int>(b))) : c;
    }
    return out;
}

} // namespace

wxString qzItemText(const char* bytes) {
    if (bytes == nullptr)
        return {};
    wxString whole = wxString::FromUTF8(bytes);
    if (!whole.empty() || *bytes == '\0')
        return whole;
    wxString out;
    for (const char* line = bytes;;) {
        const char* end = std::strchr(line, '\n');
        const size_t n = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        wxString text = wxString::FromUTF8(line, n);
        out += text.empty() && n > 0 ? windows1252(line, n) : text;
        if (end == nullptr)
            return out;
        out += '\n';
        line = end + 1;
    }
}
