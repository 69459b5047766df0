/*
 * Checks the path of a server string: parsing into entries and members, filling in default ports,
 * turning an entry back into text, and freeing the list. Parsing writes into one list shared by
 * the process, so a returned pointer shows only the latest parse. Tables compare results through a
 * compact text form, while the other tests look at the fields directly. The default port comes
 * from a variable, which the fixture clears around its tests.
 */
#include "client/server_spec.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each entry written as its members "port@host" joined by ",", entries by "; ".
std::string describe(const ServerList* list) {
    // A refused string gets a text of its own, so it fits the same table as the accepted ones.
    if (list == nullptr)
        return "NULL";
    std::string out;
    for (int e = 0; e < server_list_count(list); ++e) {
        const ServerEntry& entry = list->entries[e];
        out += e > 0 ? "; " : "";
        for (int m = 0; m < entry.member_count; ++m) {
            const ServerMember& member = entry.members[m];
            out += m > 0 ? "," : "";
            out += std::to_string(member.port) + "@" + member.host.value_or("<none>");
        }
    }
    return out;
}

class ServerSpec : public testing::Test {
  protected:
    void SetUp() override { platform_unset_env("VORA_LICENSE_SERVER_PORT"); }
    void TearDown() override {
        platform_unset_env("VORA_LICENSE_SERVER_PORT");
        free_server_list(&shared_server_list());
    }
};

// A string to parse and the result expected from it, in the notation of describe.
struct ParseCase {
    const char* text;
    const char* entries;
};

class ServerStringTable : public testing::TestWithParam<ParseCase> {};

// Outside a group a single colon separates entries, inside one it separates members. A double
// colon opens a group and the next one closes it: a::b:c::d gives a, then the pair b and c, then
// d. Three colons close one group and open another. The end of the text closes an open group,
// which it does not do for an open parenthesis.
TEST_P(ServerStringTable, GivesEntries) {
    EXPECT_EQ(describe(parse_server_string(GetParam().text)), GetParam().entries)
        << "text \"" << GetParam().text << "\"";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(GroupMarks, ServerStringTable, testing::Values(
    ParseCase{"a:b::c:d", "0@a; 0@b; 0@c,0@d"},
    ParseCase{"::a:b", "0@a,0@b"},
    ParseCase{"a::b:c::d", "0@a; 0@b,0@c; 0@d"},
    ParseCase{"a::b:::c:d", "0@a; 0@b; 0@c,0@d"},
    ParseCase{"host1:host2", "0@host1; 0@host2"},
    ParseCase{"host1::host2:host3", "0@host1; 0@host2,0@host3"},
    ParseCase{"::host1:host2", "0@host1,0@host2"},
    ParseCase{"a \t\nb", "0@a; 0@b"},                    // any isspace blank
    ParseCase{"a b  ", "0@a; 0@b"},                       // a run at the end changes nothing
    ParseCase{"a  b  ", "0@a; 0@b"}));

// The text before the first @ is the port, so 1@a@b has the host a@b. A port that is not a number
// becomes 0, and one too large for an int becomes 2147483647. In 7@ the host is empty but present,
// so the entry is kept.
INSTANTIATE_TEST_SUITE_P(EntriesAndMembers, ServerStringTable, testing::Values(
    ParseCase{"(host1 host2 host3)", "0@host1,0@host2,0@host3"},
    ParseCase{"( a b c d )", "0@a,0@b,0@c d"},            // the third member takes the rest
    ParseCase{"(a\tb)", "0@a,0@b"},
    ParseCase{"(a) (b c)", "0@a; 0@b,0@c"},
    ParseCase{"31010@alpha", "31010@alpha"},
    ParseCase{"@alpha alpha 2000@beta x@gamma", "0@alpha; 0@alpha; 2000@beta; 0@gamma"},
    ParseCase{"7@", "7@"},
    ParseCase{"70000@big", "70000@big"},                  // kept; refused when connecting
    ParseCase{"99999999999@huge", "2147483647@huge"},
    ParseCase{"1@a@b", "1@a@b"}));                         // cut at the first @

// The result is null only if no entry was completed. A faulty group ends the parse but keeps what
// came before it, so a () b gives a and loses b.
INSTANTIATE_TEST_SUITE_P(Refused, ServerStringTable, testing::Values(
    ParseCase{"", "NULL"},
    ParseCase{" \t ", "NULL"},
    ParseCase{"::", "NULL"},
    ParseCase{"(a b", "NULL"},
    ParseCase{"()", "NULL"},
    ParseCase{"( )", "NULL"},
    ParseCase{"(", "NULL"},
    ParseCase{"a (b c", "0@a"},
    ParseCase{"a () b", "0@a"}));
// clang-format on

TEST(ServerString, NullTextGivesNullAndLeavesTheVariableAlone) {
    platform_set_env("VORA_LICENSE_SERVER", "alpha", true);
    EXPECT_EQ(parse_server_string(nullptr), nullptr);
    EXPECT_STREQ(std::getenv("VORA_LICENSE_SERVER"), "alpha");
    // This test runs without the fixture, so it has to remove its own variable.
    platform_unset_env("VORA_LICENSE_SERVER");
}

TEST(ServerString, TwentyOneNamesGiveTwenty) {
    std::string text;
    for (int i = 1; i <= 21; ++i)
        text += "h" + std::to_string(i) + " ";
    ServerList* list = parse_server_string(text.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(server_list_count(list), 20);
    EXPECT_EQ(list->entries[19].members[0].host, "h20");
    // The array reaches one slot past the 20 usable entries, and that slot stays empty when names
    // are dropped.
    EXPECT_EQ(list->entries[20].member_count, 0);
}

TEST(ServerString, EachCallReplacesTheSharedList) {
    ServerList* first = parse_server_string("a b c");
    ServerList* second = parse_server_string("d");
    EXPECT_EQ(first, second);
    EXPECT_EQ(describe(second), "0@d");
    // Slots used by the longer earlier list must be emptied, hosts included, or b and c would
    // still be there behind d.
    EXPECT_EQ(second->entries[1].member_count, 0);
    EXPECT_FALSE(second->entries[1].members[0].host.has_value());
}

TEST_F(ServerSpec, DefaultPortFromTheVariable) {
    // 31010 applies only while the variable is unset. Once set, its leading number is used as it
    // is: text without one gives 0, not 31010, and a negative number is passed on.
    EXPECT_EQ(default_server_port(), 31010);
    const std::pair<const char*, int> cases[] = {
        {"2000", 2000}, {"2000abc", 2000}, {" 42", 42}, {"abc", 0}, {"-5", -5},
#ifndef _WIN32
        {"", 0}, // Windows' C library removes a variable set to nothing
#endif
    };
    for (auto [value, port] : cases) {
        platform_set_env("VORA_LICENSE_SERVER_PORT", value, true);
        EXPECT_EQ(default_server_port(), port) << value;
    }
}

TEST_F(ServerSpec, FillDefaultPortsReplacesOnlyZero) {
    ServerList* list = parse_server_string("@alpha 31010@beta (c 5@d)");
    ASSERT_NE(list, nullptr);
    // The return value is the default that was used, here 31010. Only members with port 0 take it,
    // so d keeps its 5.
    EXPECT_EQ(fill_default_ports(list), 31010);
    EXPECT_EQ(describe(list), "31010@alpha; 31010@beta; 31010@c,5@d");

    platform_set_env("VORA_LICENSE_SERVER_PORT", "2000", true);
    list = parse_server_string("alpha (c 5@d)");
    EXPECT_EQ(fill_default_ports(list), 2000);
    EXPECT_EQ(describe(list), "2000@alpha; 2000@c,5@d");
    EXPECT_EQ(list->entries[0].members[1].port, 0) << "members beyond the count stay empty";
    // A null list gives 0, although the variable still says 2000.
    EXPECT_EQ(fill_default_ports(nullptr), 0);
}

TEST_F(ServerSpec, EntryText) {
    ServerList* list = parse_server_string("alpha 2000@alpha (alpha 2000@beta) (a 31010@b 2000@c)");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(server_entry_text(&list->entries[0]), "alpha");
    EXPECT_STREQ(server_entry_text(&list->entries[1]), "2000@alpha");
    EXPECT_STREQ(server_entry_text(&list->entries[2]), "(alpha 2000@beta)");
    // A port is left out when it is 31010, whether written in the string or supplied as the
    // default for 0.
    EXPECT_STREQ(server_entry_text(&list->entries[3]), "(a b 2000@c)");
    EXPECT_STREQ(server_entry_text(&list->entries[4]), "");
    EXPECT_STREQ(server_entry_text(nullptr), "");

    platform_set_env("VORA_LICENSE_SERVER_PORT", "2500", true);
    EXPECT_STREQ(server_entry_text(&list->entries[0]), "2500@alpha");
    // The default is looked up when the text is made, so a now shows 2500. Member b stays bare,
    // because a port is hidden by comparison with 31010 and not with the variable.
    EXPECT_STREQ(server_entry_text(&list->entries[3]), "(2500@a b 2000@c)");

    ServerEntry unknown;
    unknown.member_count = 2;
    unknown.members[1].host = "x";
    // With the variable still set, the members' zero ports would show as 2500@ in the text below.
    platform_unset_env("VORA_LICENSE_SERVER_PORT");
    EXPECT_STREQ(server_entry_text(&unknown), "((unknown) x)");
}

TEST_F(ServerSpec, EntryTextIsCutToItsBuffer) {
    std::string long_host(300, 'h');
    std::string text = "(" + long_host + " " + long_host + ")";
    ServerList* list = parse_server_string(text.c_str());
    ASSERT_NE(list, nullptr);
    std::string shown = server_entry_text(&list->entries[0]);
    // The text holds at most 255 characters: the opening parenthesis and 254 letters of the first
    // host. The cut drops the second host and the closing parenthesis.
    EXPECT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown, "(" + long_host.substr(0, 254));
}

TEST_F(ServerSpec, FreeIsHarmlessTwiceAndOnNull) {
    ServerList* list = parse_server_string("a b");
    free_server_list(list);
    // Freeing empties the list but leaves the pointer usable, since it refers to the shared list.
    // That is why it can be read, and freed again, afterwards.
    EXPECT_EQ(server_list_count(list), 0);
    EXPECT_FALSE(list->entries[0].members[0].host.has_value());
    free_server_list(list);
    free_server_list(nullptr);
    EXPECT_EQ(server_list_count(nullptr), 0);
}

} // namespace
