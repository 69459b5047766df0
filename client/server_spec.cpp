/*
 * Parses the text form of a server list, such as "5000@alpha", into the shared list, and writes
 * entries back as text. mark_groups first rewrites colons and wide gaps as blanks and parentheses,
 * take_entries then cuts that into single servers and groups, and fill_entry splits each into
 * members. Port 0 stands for the default until fill_default_ports replaces it. The list and the
 * text buffer are static, so a later parse or text call overwrites what an earlier one returned.
 */
#include "client/server_spec.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int kDefaultPort = 31010;
constexpr std::size_t kEntryTextSize = 256;

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool is_separator(char c) {
    return c == ':' || is_blank(c);
}

// Colons become blanks; runs of two or more blanks open and close redundant groups.
std::string mark_groups(const char* text) {
    std::string s = text;
    for (char& c : s)
        if (c == ':')
            c = ' ';
    bool open = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!is_blank(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && is_blank(s[j]))
            ++j;
        std::size_t run = j - i;
        // A single blank is only a separator. "x::a:b::y" becomes "x (a b) y": the first wide gap
        // opens a group, the next closes it. A gap at the end of the text opens nothing.
        if (run >= 2 && j < s.size()) {
            if (i == 0) {
                s[i] = '(';
                open = true;
            } else if (!open) {
                s[j - 1] = '(';
                open = true;
            } else {
                s[i] = ')';
                // Two blanks return to single servers; three or more leave room for both ")" and
                // "(", so the next group starts at once.
                open = run >= 3;
                if (open)
                    s[j - 1] = '(';
            }
        }
        i = j;
    }
    if (open)
        s += ')';
    return s;
}

void set_member(ServerMember& member, std::string_view text) {
    std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        member.host = std::string(text);
        member.port = 0;
        return;
    }
    // "5000@alpha" gives port 5000; text before the @ that starts with no number gives 0, the
    // default port.
    member.port = leading_decimal(std::string(text.substr(0, at)).c_str());
    member.host = std::string(text.substr(at + 1));
}

// Members are cut at blanks; the third one takes the rest of the content.
void fill_entry(ServerEntry& entry, std::string_view content) {
    std::size_t i = 0;
    int count = 0;
    while (count < kMaxGroupMembers) {
        while (i < content.size() && is_separator(content[i]))
            ++i;
        if (i == content.size())
            break;
        std::size_t end = content.size();
        if (count < kMaxGroupMembers - 1)
            for (end = i; end < content.size() && !is_separator(content[end]);)
                ++end;
        set_member(entry.members[count++], content.substr(i, end - i));
        i = end;
    }
    // take_entries passes content that starts with a non-separator, so the count is at least 1 and
    // the entry cannot be taken for the end of the list.
    entry.member_count = count;
}

// The content of the group that starts at `open`, or an empty view when it is refused.
std::string_view group_content(std::string_view s, std::size_t open, std::size_t& next) {
    std::size_t close = s.find(')', open + 1);
    if (close == std::string_view::npos)
        return {};
    std::size_t begin = open + 1;
    while (begin < close && is_separator(s[begin]))
        ++begin;
    std::size_t end = close;
    while (end > begin && is_blank(s[end - 1]))
        --end;
    next = close + 1;
    return s.substr(begin, end - begin);
}

int take_entries(std::string_view s, ServerList& list) {
    std::size_t p = 0;
    int count = 0;
    while (count < kMaxServerEntries) {
        while (p < s.size() && is_separator(s[p]))
            ++p;
        if (p == s.size())
            break;
        std::string_view content;
        if (s[p] == '(') {
            // p is copied into the first position argument and moved past ")" through the second.
            // A group with no ")" or no content ends the parse, and the entries before it are
            // kept.
            content = group_content(s, p, p);
            if (content.empty())
                break;
        } else {
            std::size_t end = p;
            while (end < s.size() && !is_separator(s[end]))
                ++end;
            content = s.substr(p, end - p);
            p = end;
        }
        fill_entry(list.entries[count++], content);
    }
    return count;
}

std::string member_text(const ServerMember& member) {
    std::string host = member.host ? *member.host : "(unknown)";
    int port = member.port;
    if (port == 0)
        port = default_server_port();
    // Compared with the built-in port, not the environment's: with 5000 set there, a member with
    // port 0 is written "5000@host".
    if (port == kDefaultPort)
        return host;
    return std::to_string(port) + "@" + host;
}

} // namespace

ServerList& shared_server_list() {
    static ServerList list;
    return list;
}

int leading_decimal(const char* text) {
    while (is_blank(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Held at 2147483648, so a long run of digits cannot overflow; negated that is INT_MIN,
        // and without a minus sign it is cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

ServerList* parse_server_string(const char* text) {
    ServerList& list = shared_server_list();
    free_server_list(&list);
    if (text == nullptr)
        return nullptr;
    try {
        if (take_entries(mark_groups(text), list) > 0)
            return &list;
    } catch (const std::bad_alloc&) {
    }
    // Reached with no entries or after running out of memory; clearing drops a half-filled list.
    free_server_list(&list);
    return nullptr;
}

int default_server_port() {
    const char* value = std::getenv("VORA_LICENSE_SERVER_PORT");
    return value == nullptr ? kDefaultPort : leading_decimal(value);
}

int fill_default_ports(ServerList* list) {
    if (list == nullptr)
        return 0;
    int port = default_server_port();
    for (int e = 0; e < kMaxServerEntries; ++e) {
        ServerEntry& entry = list->entries[e];
        // Entries with member_count 0 are passed over, and the cap keeps a larger count inside
        // members.
        for (int m = 0; m < std::min(entry.member_count, kMaxGroupMembers); ++m)
            if (entry.members[m].port == 0)
                entry.members[m].port = port;
    }
    return port;
}

int server_list_count(const ServerList* list) {
    if (list == nullptr)
        return 0;
    int count = 0;
    while (count < kMaxServerEntries && list->entries[count].member_count != 0)
        ++count;
    return count;
}

const char* server_entry_text(const ServerEntry* entry) {
    static char text[kEntryTextSize];
    text[0] = '\0';
    if (entry == nullptr || entry->member_count <= 0)
        return text;
    int count = std::min(entry->member_count, kMaxGroupMembers);
    std::string out;
    if (count == 1) {
        out = member_text(entry->members[0]);
    } else {
        out = "(";
        for (int m = 0; m < count; ++m)
            out += (m > 0 ? " " : "") + member_text(entry->members[m]);
        out += ")";
    }
    // Text longer than 255 characters is cut, which leaves room for the terminator.
    std::size_t n = out.copy(text, kEntryTextSize - 1);
    text[n] = '\0';
    return text;
}

void free_server_list(ServerList* list) {
    if (list == nullptr)
        return;
    // Only the contents are reset; the ServerList object stays, since the shared one is static and
    // is filled again.
    for (ServerEntry& entry : list->entries)
        entry = ServerEntry{};
}
