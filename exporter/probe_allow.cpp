#include "exporter/probe_allow.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace {

std::string lower_case(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

// Within one label: on a mismatch only the last '*' takes one more character, so a hostile
// host costs at most its length times the pattern's, never a search through every split.
bool label_matches(std::string_view pattern, std::string_view label) {
    size_t p = 0, s = 0, star = std::string_view::npos, taken = 0;
    while (s < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            taken = s;
        } else if (p < pattern.size() && pattern[p] == label[s]) {
            ++p;
            ++s;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            s = ++taken;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The part of `s` before the first dot, and `s` moved behind that dot.
std::string_view next_label(std::string_view& s, bool& more) {
    size_t dot = s.find('.');
    std::string_view label = s.substr(0, dot);
    more = dot != std::string_view::npos;
    s = more ? s.substr(dot + 1) : std::string_view();
    return label;
}

// Label by label, as many in the host as in the pattern.
bool glob_matches(std::string_view pattern, std::string_view host) {
    bool pattern_more = true, host_more = true;
    while (pattern_more && host_more)
        if (!label_matches(next_label(pattern, pattern_more), next_label(host, host_more)))
            return false;
    return pattern_more == host_more;
}

std::optional<int> port_number(std::string_view s) {
    int port = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// "PORT", "LOW-HIGH" or "*" into the pattern's range.
bool parse_ports(std::string_view s, ProbePattern& p) {
    if (s == "*") {
        p.low_port = 1;
        p.high_port = 65535;
        return true;
    }
    size_t dash = s.find('-');
    std::optional<int> low = port_number(s.substr(0, dash));
    std::optional<int> high =
        dash == std::string_view::npos ? low : port_number(s.substr(dash + 1));
    if (!low || !high || *low > *high)
        return false;
    p.low_port = *low;
    p.high_port = *high;
    return true;
}

// A host as a server text may name one: no white space, parentheses or '@'.
bool plain_host(const std::string& host) {
    return !host.empty() && host.find_first_of(" \t\r\n()@[]") == std::string::npos;
}

bool matches(const ProbePattern& p, const ServerMember& m) {
    return m.port >= p.low_port && m.port <= p.high_port &&
           glob_matches(p.host, lower_case(*m.host));
}

bool same_member(const ServerMember& a, const ServerMember& b) {
    return a.host && a.port == b.port && strcasecmp(a.host->c_str(), b.host->c_str()) == 0;
}

bool member_allowed(const ProbeAllowList& allow, const ServerMember& m) {
    if (!m.host)
        return false;
    return std::any_of(allow.members.begin(), allow.members.end(),
                       [&](const ServerMember& known) { return same_member(known, m); }) ||
           std::any_of(allow.patterns.begin(), allow.patterns.end(),
                       [&](const ProbePattern& p) { return matches(p, m); });
}

} // namespace

std::optional<ProbePattern> parse_probe_pattern(const std::string& text, std::string* error) {
    size_t colon = text.rfind(':');
    ProbePattern p;
    if (colon != std::string::npos) {
        p.host = text.substr(0, colon);
        if (p.host.size() > 2 && p.host.front() == '[' && p.host.back() == ']')
            p.host = lower_case(p.host.substr(1, p.host.size() - 2));
        else if (p.host.find(':') == std::string::npos)
            p.host = lower_case(p.host);
        else
            p.host.clear(); // an IPv6 address without its brackets
    }
    if (colon == std::string::npos || !plain_host(p.host) ||
        !parse_ports(std::string_view(text).substr(colon + 1), p)) {
        *error = "bad probe pattern " + text + " (HOST:PORT, HOST:LOW-HIGH or HOST:*)";
        return std::nullopt;
    }
    return p;
}

bool probe_allowed(const ProbeAllowList& allow, const ServerEntry& target) {
    if (target.member_count < 1)
        return false;
    for (int i = 0; i < target.member_count; ++i)
        if (!member_allowed(allow, target.members[i]))
            return false;
    return true;
}
