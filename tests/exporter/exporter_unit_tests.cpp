// The exporter's pieces without sockets: the exposition text, expiry dates, flags and the
// metrics of fixed samples.
#include "exporter/expiry.h"
#include "exporter/exposition.h"
#include "exporter/http_service.h"
#include "exporter/options.h"
#include "exporter/probe_allow.h"
#include "exporter/server_metrics.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Bytes that form no valid UTF-8 sequence are taken one by one as Latin-1 characters: the
// surrogate's ed a0 80 comes out as c3 ad, c2 a0 and c2 80. Quote, backslash and line feed get a
// backslash, because a raw one would be misread as part of the format.
TEST(Exposition, LabelValuesAreEscapedAndUtf8) {
    struct Case {
        std::string raw, escaped;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b", "a\\\"b"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},               // UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},                   // Latin-1 é becomes UTF-8
        {"\xc3", "\xc3\x83"},                         // a cut sequence
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}, // a surrogate is not UTF-8
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},             // nor an overlong form
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_label_value(c.raw), c.escaped) << c.raw;
    EXPECT_EQ(escape_help("a\\b\n\"c\""), "a\\\\b\\n\"c\"");
}

TEST(Exposition, ValuesAndFamilies) {
    EXPECT_EQ(format_value(1), "1");
    EXPECT_EQ(format_value(0.25), "0.25");
    EXPECT_EQ(format_value(1798675200), "1798675200");
    EXPECT_EQ(format_value(std::numeric_limits<double>::infinity()), "+Inf");
    EXPECT_EQ(format_value(std::nan("")), "NaN");
    // The first sample has a label with an empty value, which is still written as b=""; the second
    // has no labels and must come out as m 3, without braces.
    MetricFamily f{"m", "Help.", "gauge", {{{{"a", "x\"y"}, {"b", ""}}, 2}, {{}, 3}}};
    // A family without samples leaves no trace, not even its HELP and TYPE lines.
    EXPECT_EQ(write_families({f, {"empty", "Nothing.", "gauge", {}}}),
              "# HELP m Help.\n# TYPE m gauge\nm{a=\"x\\\"y\",b=\"\"} 2\nm 3\n");
}

// A date stands for midnight UTC at its start: 31 December 2026 is day 20818 after 1 January 1970,
// and 20818 * 86400 gives 1798675200. Days are checked against the month, so 29 February passes in
// 2028 and fails in 2027. A one-digit day is accepted before a named month, but 2026-1-31 is
// refused.
TEST(Expiry, DatesAndOtherTexts) {
    struct Case {
        const char* text;
        std::optional<int64_t> at;
    } cases[] = {
        {"31-dec-2026", 1798675200},
        {"31-DEC-2026", 1798675200},
        {"1-jan-1970", 0},
        {"01-Mar-2026", 1772323200},
        {"2026-12-31", 1798675200},
        {"29-feb-2028", 1835395200},
        {"29-feb-2027", {}},
        {"31-apr-2026", {}},
        {"2026-13-01", {}},
        {"0-jan-2026", {}},
        {"permanent", {}},
        {"0", {}},
        {"", {}},
        {"1-jan-26", {}},
        {"31-dec-2026-x", {}},
        {"31-dez-2026", {}},
        {"2026-1-31", {}},
        {"+1-jan-2026", {}},
    };
    // The comparison is between optionals, so 1-jan-1970 must give a present 0, which differs from
    // the empty result for a text such as permanent.
    for (const Case& c : cases)
        EXPECT_EQ(expiry_timestamp(c.text), c.at) << c.text;
}

// Puts a program name in front, because the parser takes a whole command line whose first entry is
// not a flag; the tests then list flags alone. args is a copy, so the caller's list stays
// unchanged.
std::optional<ExporterOptions> parse(std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), "vora_license_exporter");
    return parse_exporter_options(args, error);
}

TEST(Options, FlagsInBothForms) {
    std::string error;
    auto o = parse({"--server", "a", "--server=2000@b", "--collector.users", "--discover",
                    "--web.listen-address=127.0.0.1:0", "--web.telemetry-path", "/m",
                    "--scrape.timeout=500ms"},
                   &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->servers, (std::vector<std::string>{"a", "2000@b"}));
    EXPECT_TRUE(o->users);
    EXPECT_TRUE(o->discover);
    EXPECT_EQ(o->listen_address, "127.0.0.1:0");
    EXPECT_EQ(o->telemetry_path, "/m");
    EXPECT_DOUBLE_EQ(o->scrape_timeout, 0.5);
    auto d = parse({}, &error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->listen_address, "127.0.0.1:9743"); // this machine only, unless told
    auto p = parse({"--probe.allow", "*.Lab.example:31010", "--probe.allow=[FD00::*]:*"}, &error);
    ASSERT_TRUE(p) << error;
    // The size is asserted before entry 1 is read. That entry shows the brackets removed and the
    // letters lowered: [FD00::*] is kept as fd00::*.
    ASSERT_EQ(p->probe_allow.size(), 2u);
    EXPECT_EQ(p->probe_allow[1].host, "fd00::*");
    EXPECT_FALSE(d->users);
}

TEST(Options, BadFlagsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--server"},
        {"--discover=yes"},
        {"--scrape.timeout", "0"},
        {"--scrape.timeout", "-1s"},
        {"--scrape.timeout", "ten"},
        {"--web.listen-address", "9743"},
        {"--web.listen-address", ":70000"},
        {"--web.telemetry-path", "metrics"},
        {"--web.telemetry-path", "/probe"},
        {"--probe.allow", "lic1"},
        {"--install-service", "--uninstall-service"},
        {"--install-service=yes"},
    };
    for (const auto& args : bad) {
        // A fresh string for each list, so a message left by an earlier one cannot satisfy the
        // check for a non-empty error.
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// The service runs with the flags it was installed with, each one argument as given.
TEST(Options, TheServiceKeepsTheOtherFlags) {
    std::string error;
    std::vector<std::string> args{"C:\\VORA\\vora_license_exporter.exe",
                                  "--server",
                                  "(a b c)",
                                  "--install-service",
                                  "--probe.allow=*.lab:*",
                                  "--scrape.timeout",
                                  "5s"};
    auto o = parse_exporter_options(args, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->install_service);
    EXPECT_FALSE(o->uninstall_service);
    // The program path and --install-service are dropped and the rest keeps its order. (a b c)
    // stays a single argument with its blanks, and --scrape.timeout and 5s stay two.
    EXPECT_EQ(service_arguments(args),
              (std::vector<std::string>{"--server", "(a b c)", "--probe.allow=*.lab:*",
                                        "--scrape.timeout", "5s"}));
    auto removal = parse({"--uninstall-service"}, &error);
    ASSERT_TRUE(removal) << error;
    EXPECT_TRUE(removal->uninstall_service);
}

TEST(Options, ListenAddressesAndDurations) {
    // The brackets keep the colons of an IPv6 host apart from the one before the port, and they
    // are not part of the resulting host.
    auto v6 = parse_listen_address("[::1]:9000");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 9000);
    EXPECT_EQ(parse_listen_address(":1")->host, "");
    // 2m is 2 * 60 seconds and a bare number counts seconds; inf is refused, although strtod would
    // read it as a number.
    EXPECT_EQ(parse_duration("2m"), 120);
    EXPECT_EQ(parse_duration("1.5"), 1.5);
    EXPECT_EQ(parse_duration("inf"), std::nullopt);
}

TEST(ProbeAllow, PatternsAreHostAndPortsOrRefused) {
    struct Case {
        std::string text;
        std::optional<ProbePattern> pattern;
    } cases[] = {
        {"lic1:31010", ProbePattern{"lic1", 31010, 31010}},
        {"LIC1.Lab.Example:27000-27009", ProbePattern{"lic1.lab.example", 27000, 27009}},
        {"10.1.*.*:*", ProbePattern{"10.1.*.*", 1, 65535}},
        {"[fd00::1]:31010", ProbePattern{"fd00::1", 31010, 31010}},
        {"lic1", {}},             // no port
        {"lic1:", {}},            // an empty port
        {":31010", {}},           // no host
        {"lic1:0", {}},           // no such port
        {"lic1:70000", {}},       //
        {"lic1:9-1", {}},         // a range backwards
        {"lic1:1-", {}},          //
        {"lic1:31010x", {}},      //
        {"fd00::1:31010", {}},    // IPv6 without brackets
        {"a b:31010", {}},        // no host of a server text
        {"(a b):31010", {}},      //
        {"31010@lic1:31010", {}}, //
        {"[fd00::1]]:31010", {}}, //
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<ProbePattern> p = parse_probe_pattern(c.text, &error);
        // Parsing must succeed or fail as the table says before either optional is read. From here
        // on p and c.pattern are both present or both empty, which makes the dereferences below
        // valid.
        ASSERT_EQ(p.has_value(), c.pattern.has_value()) << c.text;
        if (!p) {
            EXPECT_NE(error.find("bad probe pattern " + c.text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(p->host, c.pattern->host) << c.text;
        EXPECT_EQ(p->low_port, c.pattern->low_port) << c.text;
        EXPECT_EQ(p->high_port, c.pattern->high_port) << c.text;
    }
}

ServerEntry entry(std::vector<ServerMember> members) {
    ServerEntry e;
    e.member_count = static_cast<int>(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        e.members[i] = members[i];
    return e;
}

// A '*' stays within one label, so a pattern for one domain or network does not name hosts
// elsewhere that merely begin or end alike.
TEST(ProbeAllow, OnlyWhatTheServersAndPatternsName) {
    std::string error;
    ProbeAllowList allow;
    allow.members = {{"Lic0", 31010}};
    for (const char* text :
         {"*.lab.example:31010", "10.1.*.*:27000-27009", "lic-*:*", "[fd00::*]:9"})
        allow.patterns.push_back(*parse_probe_pattern(text, &error));
    // The pattern cases settle what * covers. It may match nothing, so lic-* admits lic-; it does
    // not cross a dot, so *.lab.example refuses a.b.lab.example; it does cross a colon, so fd00::*
    // admits fd00::1:2. The whole host must match, hence 10.1.2 and 10.1.2.3.evil.example fail
    // against 10.1.*.*. An entry without members is refused, although it has no member that fails.
    struct Case {
        ServerEntry target;
        bool allowed;
    } cases[] = {
        {entry({{"lic0", 31010}}), true}, // a server of the telemetry path, any case
        {entry({{"lic0", 31011}}), false},
        {entry({{"LIC1.lab.example", 31010}}), true},
        {entry({{"lab.example", 31010}}), false},
        {entry({{"a.b.lab.example", 31010}}), false},
        {entry({{"lic1.lab.example.evil.example", 31010}}), false},
        {entry({{"lic1.lab.example", 31011}}), false},
        {entry({{"10.1.2.3", 27009}}), true},
        {entry({{"10.1.2.3", 27010}}), false},
        {entry({{"10.1.2.3.evil.example", 27000}}), false},
        {entry({{"10.1.2", 27000}}), false},
        {entry({{"lic-", 1}}), true},
        {entry({{"lic-a.evil.example", 1}}), false},
        {entry({{"fd00::1:2", 9}}), true},
        {entry({{"127.0.0.1", 31010}}), false},
        {entry({{std::nullopt, 31010}}), false},
        // A group is asked through each member: every one must be allowed.
        {entry({{"lic0", 31010}, {"lic1.lab.example", 31010}}), true},
        {entry({{"lic0", 31010}, {"127.0.0.1", 22}}), false},
        {entry({}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe_allowed(allow, c.target), c.allowed)
            << (c.target.member_count && c.target.members[0].host ? *c.target.members[0].host
                                                                  : "(none)")
            << " and " << c.target.member_count - 1 << " more";
}

// The header can shorten the configured seconds but not lengthen them. With 10 configured, 5 gives
// 4.5, half a second less, and 0.5 gives 0.25, since taking off half a second would leave nothing;
// with 2 configured, 30 leaves 2. An empty, unreadable or negative header leaves the configured
// value.
TEST(ScrapeTimeout, PrometheusHeaderShortensIt) {
    EXPECT_DOUBLE_EQ(scrape_seconds(10, ""), 10);
    EXPECT_DOUBLE_EQ(scrape_seconds(10, "5"), 4.5);
    EXPECT_DOUBLE_EQ(scrape_seconds(10, "0.5"), 0.25);
    EXPECT_DOUBLE_EQ(scrape_seconds(2, "30"), 2);
    EXPECT_DOUBLE_EQ(scrape_seconds(10, "junk"), 10);
    EXPECT_DOUBLE_EQ(scrape_seconds(10, "-3"), 10);
}

// strcpy checks no length, so each text must fit its array in the record together with the closing
// null.
JobRecord job(const char* user, const char* host, const char* program) {
    JobRecord j;
    std::strcpy(j.user, user);
    std::strcpy(j.host, host);
    std::strcpy(j.program, program);
    return j;
}

VendorMessage message(bool vendor, std::map<std::string, std::string> values) {
    return {vendor, std::move(values)};
}

// A server that answered every request. The order of vendors matters: the entry flagged true names
// the vendor, and the products after it are reported under it. ann's two equal jobs, the idle
// product and the repeated mesh entry each drive an expected value in the tests below.
ServerSample answered_sample() {
    ServerSample s;
    s.server = "2000@alpha";
    s.version.finished = s.version.opened = true;
    s.version.version = 1.21f;
    s.version.version_text = "1.21 old";
    s.running_ok = s.waiting_ok = s.vendors_ok = true;
    s.running = {job("ann", "h1", "cad"), job("ann", "h1", "cad"), job("bob", "h2", "cad")};
    s.waiting = {job("cy", "h3", "mesh")};
    s.vendors = {
        message(true, {{"VENDOR", "tess"}, {"CUSTOMER", "N\"W"}, {"FILE", "t.lic"}}),
        message(false, {{"PRODUCT", "cad"}, {"EXPIRE", "31-dec-2026"}, {"DESCRIPTION", "CAD"}}),
        message(false, {{"PRODUCT", "mesh"}, {"EXPIRE", "permanent"}}),
        message(false, {{"PRODUCT", "mesh"}, {"EXPIRE", "permanent"}}), // listed twice
        message(false, {{"PRODUCT", "idle"}, {"EXPIRE", "2027-01-31"}}),
    };
    return s;
}

TEST(ServerMetrics, AnsweredServer) {
    // The first flag asks for the server label and the second for the counts per user.
    std::string text = write_families(server_families({answered_sample()}, true, true));
    // Two of the three running cad jobs are ann's from h1 and share one series with value 2. A
    // listed product gets a 0 for a state without jobs, as idle does. vora_vendor_products counts
    // entries, not names: cad, mesh, mesh and idle make 4. The version is held as a float, yet
    // must be written 1.21 and not with the digits of its widened value.
    const char* expected[] = {
        "vora_up{server=\"2000@alpha\"} 1\n",
        "vora_server_info{server=\"2000@alpha\",version=\"1.21 old\"} 1\n",
        "vora_server_version{server=\"2000@alpha\"} 1.21\n",
        "vora_server_supported{server=\"2000@alpha\"} 0\n",
        "vora_jobs{server=\"2000@alpha\",product=\"cad\",state=\"running\"} 3\n",
        "vora_jobs{server=\"2000@alpha\",product=\"cad\",state=\"waiting\"} 0\n",
        "vora_jobs{server=\"2000@alpha\",product=\"mesh\",state=\"waiting\"} 1\n",
        "vora_jobs{server=\"2000@alpha\",product=\"idle\",state=\"running\"} 0\n",
        "vora_user_jobs{server=\"2000@alpha\",product=\"cad\",user=\"ann\",host=\"h1\","
        "state=\"running\"} 2\n",
        "vora_vendor_info{server=\"2000@alpha\",vendor=\"tess\",customer=\"N\\\"W\","
        "file=\"t.lic\"} 1\n",
        "vora_vendor_products{server=\"2000@alpha\",vendor=\"tess\"} 4\n",
        "vora_product_info{server=\"2000@alpha\",vendor=\"tess\",product=\"mesh\","
        "description=\"\",expire=\"permanent\"} 1\n",
        "vora_product_expiry_timestamp_seconds{server=\"2000@alpha\",vendor=\"tess\","
        "product=\"cad\"} 1798675200\n",
        "vora_product_expiry_timestamp_seconds{server=\"2000@alpha\",vendor=\"tess\","
        "product=\"idle\"} 1801353600\n",
    };
    // Each line is searched for anywhere in the text, so the order of families is not tested.
    // Finding the mesh line here also gives the find and rfind comparison below its meaning, as
    // two failed searches would be equal too.
    for (const char* line : expected)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // A product listed twice is one series; a text that is no date has no timestamp.
    EXPECT_EQ(text.find("product=\"mesh\",description=\"\",expire=\"permanent\"} 1\n"),
              text.rfind("product=\"mesh\",description=\"\",expire=\"permanent\"} 1\n"));
    EXPECT_EQ(text.find("vora_product_expiry_timestamp_seconds{server=\"2000@alpha\",vendor="
                        "\"tess\",product=\"mesh\"}"),
              std::string::npos);
}

TEST(ServerMetrics, UsersOnlyWhenAskedAndNoServerLabelForProbes) {
    std::string text = write_families(server_families({answered_sample()}, false, false));
    EXPECT_EQ(text.find("vora_user_jobs"), std::string::npos);
    EXPECT_EQ(text.find("server="), std::string::npos);
    EXPECT_NE(text.find("vora_up 1\n"), std::string::npos);
}

// One failed list is enough to set vora_up to 0, although the running and vendor lists arrived.
// The running jobs are withheld too, so a missing waiting list cannot pass for zero jobs. beta
// keeps the defaults of ServerSample, which count as no answer: it still has a vora_up line, but
// no vora_server_info.
TEST(ServerMetrics, AFailedListLeavesNoJobCountsAndTheServerDown) {
    ServerSample s = answered_sample();
    s.waiting_ok = false;
    ServerSample silent;
    silent.server = "beta";
    std::string text = write_families(server_families({s, silent}, true, false));
    EXPECT_NE(text.find("vora_up{server=\"2000@alpha\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("vora_up{server=\"beta\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("vora_probe_request_success{server=\"2000@alpha\",request=\"waiting\"} 0"),
              std::string::npos);
    EXPECT_EQ(text.find("vora_jobs{"), std::string::npos);
    EXPECT_EQ(text.find("vora_server_info{server=\"beta\""), std::string::npos);
}

} // namespace
