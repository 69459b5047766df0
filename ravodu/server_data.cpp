#include "ravodu/server_data.h"

#include "platform/text.h"
#include "platform/whole_file.h"

#include <charconv>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> fields(const std::string& value) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(value);
    while (std::getline(in, part, '|'))
        out.push_back(trimmed(part));
    if (!value.empty() && value.back() == '|')
        out.push_back({});
    return out;
}

bool parse_number(const std::string& s, int64_t min, int64_t max, int64_t& out) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

// The pages look vendors and products up by the first word of their lines.
bool names_have_blanks(const std::string& key, const std::string& value) {
    if (key != "VENDOR" && key != "PRODUCT")
        return false;
    auto f = fields(value);
    const size_t names = key == "VENDOR" ? 1 : 2;
    for (size_t i = 0; i < names && i < f.size(); ++i)
        if (f[i].find_first_of(" \t") != std::string::npos)
            return true;
    return false;
}

bool parse_job(const std::string& value, std::vector<Job>& jobs) {
    auto f = fields(value);
    int64_t pid = 0;
    if (f.size() != 5 || f[0].empty() || !parse_number(f[2], 0, UINT32_MAX, pid))
        return false;
    jobs.push_back(Job{f[0], f[1], static_cast<uint32_t>(pid), f[3], f[4]});
    return true;
}

using LineReader = std::function<bool(ServerData&, const std::string&)>;

const std::map<std::string, LineReader>& readers() {
    static const std::map<std::string, LineReader> table = {
        {"VERSION", [](ServerData& d, const std::string& v) { return d.version = v, true; }},
        {"ADMIN",
         [](ServerData& d, const std::string& v) {
             std::istringstream in(v);
             for (std::string u; in >> u;)
                 d.admins.push_back(u);
             return true;
         }},
        {"INFO", [](ServerData& d, const std::string& v) { return d.info.push_back(v), true; }},
        {"SUMMARY",
         [](ServerData& d, const std::string& v) { return d.summary.push_back(v), true; }},
        {"VENDOR",
         [](ServerData& d, const std::string& v) {
             auto f = fields(v);
             if (f.size() != 3 || f[0].empty())
                 return false;
             d.vendors.push_back(Vendor{f[0], f[1], f[2]});
             return true;
         }},
        {"PRODUCT",
         [](ServerData& d, const std::string& v) {
             auto f = fields(v);
             if (f.size() != 4 || f[0].empty() || f[1].empty())
                 return false;
             d.products.push_back(Product{f[0], f[1], f[2], f[3], {}});
             return true;
         }},
        {"DETAIL",
         [](ServerData& d, const std::string& v) {
             auto f = fields(v);
             Product* p = f.size() == 3 ? find_product(d, f[0], f[1]) : nullptr;
             return p && (p->details.push_back(f[2]), true);
         }},
        {"RUN", [](ServerData& d, const std::string& v) { return parse_job(v, d.running); }},
        {"WAIT", [](ServerData& d, const std::string& v) { return parse_job(v, d.waiting); }},
    };
    return table;
}

} // namespace

std::optional<ServerData> parse_license_data(std::istream& in, std::string* error) {
    ServerData data;
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The HOST and PORT lines are read by the clients' reader, as the clients read them.
    data.server = read_server_data_lines(text);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string t = trimmed(line);
        size_t colon = t.find(':');
        if (t.empty() || t[0] == '#' || colon == std::string::npos)
            continue;
        const std::string key = t.substr(0, colon), value = trimmed(t.substr(colon + 1));
        auto it = readers().find(key);
        if (it == readers().end())
            continue;
        if (names_have_blanks(key, value)) {
            if (error)
                *error = "line " + std::to_string(number) +
                         ": vendor and product names may not hold blanks: " + t;
            return std::nullopt;
        }
        if (!it->second(data, value)) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + t;
            return std::nullopt;
        }
    }
    return data;
}

std::optional<ServerData> read_license_data(const std::string& path, std::string* error) {
    std::optional<std::string> text = read_whole_file(path, nullptr, FinalLink::follow);
    if (!text) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::istringstream in(*text);
    return parse_license_data(in, error);
}

Product* find_product(ServerData& data, const std::string& vendor, const std::string& name) {
    for (Product& p : data.products)
        if (p.vendor == vendor && p.name == name)
            return &p;
    return nullptr;
}

std::shared_ptr<const std::vector<Job>> shared_jobs(ServerData& data, bool waiting) {
    auto& shared = waiting ? data.waiting_shared : data.running_shared;
    if (!shared)
        shared = std::make_shared<const std::vector<Job>>(waiting ? data.waiting : data.running);
    return shared;
}

void erase_job(ServerData& data, bool waiting, size_t index) {
    auto& list = waiting ? data.waiting : data.running;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    (waiting ? data.waiting_shared : data.running_shared).reset();
}
