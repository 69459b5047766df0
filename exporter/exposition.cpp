/*
 * Renders metric families as text, appending to one string. write_family puts the HELP and TYPE
 * lines before the samples, and both help and label values pass through escaped, which converts
 * them with as_utf8 first. Family names, types and label names are written unchanged, so the
 * caller must supply valid ones.
 */
#include "exporter/exposition.h"

#include <charconv>
#include <cmath>

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t utf8_sequence(std::string_view s) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(0);
    size_t n = c < 0x80             ? 1
               : (c & 0xe0) == 0xc0 ? 2
               : (c & 0xf0) == 0xe0 ? 3
               : (c & 0xf8) == 0xf0 ? 4
                                    : 0;
    if (n == 0 || n > s.size())
        return 0;
    // Keeps the payload bits of the lead byte: for 0xc3 0xa9 the mask is 0x1f, leaving 3, and the
    // loop then gives 0xe9.
    uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        cp = cp << 6 | (byte(i) & 0x3f);
    }
    // The smallest code point that needs n bytes; an overlong form such as 0xc0 0x80 decodes to 0,
    // below 0x80, and is refused.
    static constexpr uint32_t kLowest[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
    return cp < kLowest[n] || cp > 0x10ffff || surrogate ? 0 : n;
}

// Needs a byte of 0x80 or more, which holds because ASCII is always a valid sequence: 0xe9 becomes
// 0xc3 0xa9.
void append_latin1(std::string& out, unsigned char c) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
}

// Backslash and line feed escaped, and the double quote too where it would end the text.
std::string escaped(std::string_view text, bool quote) {
    std::string out;
    // Going byte by byte cannot split a character, as the bytes of multi-byte sequences are all
    // 0x80 or above.
    for (char c : as_utf8(text)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quote)
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string as_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        size_t n = utf8_sequence(text);
        if (n == 0) {
            append_latin1(out, static_cast<unsigned char>(text[0]));
            // Only the offending byte is consumed, so a valid character right after it is still
            // recognised.
            n = 1;
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

std::string escape_label_value(std::string_view value) {
    return escaped(value, true);
}

std::string escape_help(std::string_view help) {
    return escaped(help, false);
}

std::string format_value(double value) {
    // Handled before to_chars, which would spell these values "nan" and "inf".
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
    // so 32 are enough.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

void write_family(std::string& out, const MetricFamily& family) {
    if (family.samples.empty())
        return;
    out += "# HELP " + family.name + " " + escape_help(family.help) + "\n";
    out += "# TYPE " + family.name + " " + family.type + "\n";
    for (const MetricSample& s : family.samples) {
        out += family.name;
        if (!s.labels.empty()) {
            out += '{';
            for (size_t i = 0; i < s.labels.size(); ++i) {
                if (i)
                    out += ',';
                out += s.labels[i].first + "=\"" + escape_label_value(s.labels[i].second) + '"';
            }
            out += '}';
        }
        out += ' ' + format_value(s.value) + '\n';
    }
}

std::string write_families(const std::vector<MetricFamily>& families) {
    std::string out;
    for (const MetricFamily& f : families)
        write_family(out, f);
    return out;
}
