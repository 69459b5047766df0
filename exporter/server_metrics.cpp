/*
 * Turns the samples of one scrape into metric families. For each server one set of base labels is
 * made and passed through three steps that append to a shared Families: the server's own state,
 * its job counts and its vendor list. A step leaves out the series that depend on a failed
 * request, so a missing answer is not shown as zero, while the up, duration and per-request series
 * are written regardless. At the end the families are moved out in one fixed order.
 */
#include "exporter/server_metrics.h"

#include "exporter/expiry.h"

#include <charconv>
#include <map>
#include <set>
#include <tuple>

namespace {

struct Families {
    MetricFamily up{
        "vora_up", "1 when the server answered every request of the probe.", "gauge", {}};
    MetricFamily info{"vora_server_info", "The server's version text.", "gauge", {}};
    MetricFamily version{
        "vora_server_version", "The leading number of the version text.", "gauge", {}};
    MetricFamily supported{
        "vora_server_supported", "1 when the server's version is 1.22 or newer.", "gauge", {}};
    MetricFamily duration{
        "vora_probe_duration_seconds", "How long the probe of the server took.", "gauge", {}};
    MetricFamily request{
        "vora_probe_request_success", "1 when the request was answered in full.", "gauge", {}};
    MetricFamily jobs{
        "vora_jobs", "Jobs holding (running) or waiting for a license, by product.", "gauge", {}};
    MetricFamily user_jobs{"vora_user_jobs", "Jobs by product, user and host.", "gauge", {}};
    MetricFamily vendor{"vora_vendor_info",
                        "A vendor the server serves, with its customer and "
                        "license file.",
                        "gauge",
                        {}};
    MetricFamily products{
        "vora_vendor_products", "Products the server serves for the vendor.", "gauge", {}};
    MetricFamily product{"vora_product_info",
                         "A product with its description and expiry text as the server gives "
                         "them.",
                         "gauge",
                         {}};
    MetricFamily expiry{"vora_product_expiry_timestamp_seconds",
                        "00:00 UTC of the product's expiry day, when the expiry text is a date.",
                        "gauge",
                        {}};

    // Callable on an rvalue only, because it empties the members. The order here is the order of
    // the result, and a family added above must be listed here too or its samples are lost.
    std::vector<MetricFamily> all() && {
        return {std::move(up),       std::move(info),     std::move(version), std::move(supported),
                std::move(duration), std::move(request),  std::move(jobs),    std::move(user_jobs),
                std::move(vendor),   std::move(products), std::move(product), std::move(expiry)};
    }
};

// The version as its float reads back shortest, not with the float's binary tail.
double version_value(float v) {
    // For 1.22f the shortest text is 1.22, which reads back as the double 1.22; plain widening
    // would give 1.2200000286102295. If the text cannot be made, the widened value is returned.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, end, d);
    return ec == std::errc() ? d : v;
}

Labels with(const Labels& base, Labels more) {
    Labels l = base;
    l.insert(l.end(), more.begin(), more.end());
    return l;
}

std::string value_of(const VendorMessage& m, const char* key) {
    auto it = m.values.find(key);
    return it == m.values.end() ? std::string() : it->second;
}

void add_server(Families& f, const ServerSample& s, const Labels& base) {
    bool up = sample_up(s);
    f.up.samples.push_back({base, up ? 1.0 : 0.0});
    f.duration.samples.push_back({base, s.seconds});
    const std::pair<const char*, bool> requests[] = {{"version", s.version.version >= 0},
                                                     {"running", s.running_ok},
                                                     {"waiting", s.waiting_ok},
                                                     {"vendors", s.vendors_ok}};
    for (auto [name, ok] : requests)
        f.request.samples.push_back({with(base, {{"request", name}}), ok ? 1.0 : 0.0});
    // A negative version means there is no usable version answer, so the three series below would
    // have nothing to report.
    if (s.version.version < 0)
        return;
    f.info.samples.push_back({with(base, {{"version", s.version.version_text}}), 1});
    f.version.samples.push_back({base, version_value(s.version.version)});
    // The raw value is compared, not the result of version_value: the double 1.22 is slightly
    // below 1.22f, so a server at exactly 1.22 would come out as 0.
    f.supported.samples.push_back({base, s.version.version >= kSupportedVersion ? 1.0 : 0.0});
}

// Products of the vendor list count with 0 jobs, so their series do not vanish when idle.
void add_jobs(Families& f, const ServerSample& s, const Labels& base, bool users) {
    // Half an answer would look as if jobs had ended, so both lists must be complete.
    if (!s.running_ok || !s.waiting_ok)
        return;
    std::map<std::pair<std::string, std::string>, int> by_product;
    std::map<std::tuple<std::string, std::string, std::string, std::string>, int> by_user;
    // The bare subscript creates the 0 entry. A listed product with two running jobs and none
    // waiting thus gives running 2 and waiting 0; when the vendor list failed, only the states
    // that have jobs appear.
    if (s.vendors_ok)
        for (const VendorMessage& m : s.vendors)
            if (!m.vendor && m.values.count("PRODUCT"))
                for (const char* state : {"running", "waiting"})
                    by_product[{value_of(m, "PRODUCT"), state}];
    for (const char* state : {"running", "waiting"})
        for (const JobRecord& j : std::string_view(state) == "running" ? s.running : s.waiting) {
            ++by_product[{j.program, state}];
            ++by_user[{j.program, j.user, j.host, state}];
        }
    for (const auto& [key, n] : by_product)
        f.jobs.samples.push_back(
            {with(base, {{"product", key.first}, {"state", key.second}}), double(n)});
    if (!users)
        return;
    for (const auto& [key, n] : by_user) {
        const auto& [product, user, host, state] = key;
        f.user_jobs.samples.push_back(
            {with(base, {{"product", product}, {"user", user}, {"host", host}, {"state", state}}),
             double(n)});
    }
}

// The vendor list in order: each product line belongs to the vendor line above it.
void add_vendors(Families& f, const ServerSample& s, const Labels& base) {
    if (!s.vendors_ok)
        return;
    // Stays empty until the first vendor line, so a product line before it is filed under an empty
    // vendor name.
    std::string vendor;
    std::map<std::string, int> counts;
    std::set<Labels> seen;
    // A family may hold each label set only once, so the first sample wins and repeats are
    // dropped. The family's name joins the key under an empty label name, which keeps equal labels
    // in different families apart.
    auto once = [&seen](MetricFamily& family, Labels labels, double value) {
        if (seen.insert(with(labels, {{"", family.name}})).second)
            family.samples.push_back({std::move(labels), value});
    };
    for (const VendorMessage& m : s.vendors) {
        if (m.vendor) {
            vendor = value_of(m, "VENDOR");
            // Creates the count, so a vendor without products is reported with 0.
            counts[vendor];
            once(f.vendor,
                 with(base, {{"vendor", vendor},
                             {"customer", value_of(m, "CUSTOMER")},
                             {"file", value_of(m, "FILE")}}),
                 1);
            continue;
        }
        std::string product = value_of(m, "PRODUCT"), expire = value_of(m, "EXPIRE");
        ++counts[vendor];
        once(f.product,
             with(base, {{"vendor", vendor},
                         {"product", product},
                         {"description", value_of(m, "DESCRIPTION")},
                         {"expire", expire}}),
             1);
        // The labels leave out the expiry text: if a product is listed twice under one vendor with
        // different dates, the first date is the one reported. A text that gives no timestamp adds
        // no series.
        if (std::optional<int64_t> t = expiry_timestamp(expire))
            once(f.expiry, with(base, {{"vendor", vendor}, {"product", product}}), double(*t));
    }
    for (const auto& [name, n] : counts)
        f.products.samples.push_back({with(base, {{"vendor", name}}), double(n)});
}

} // namespace

std::vector<MetricFamily> server_families(const std::vector<ServerSample>& samples,
                                          bool server_label, bool users) {
    Families f;
    for (const ServerSample& s : samples) {
        // Without the server label every sample gets the same empty base, so passing more than one
        // sample would repeat series.
        Labels base;
        if (server_label)
            base.push_back({"server", s.server});
        add_server(f, s, base);
        add_jobs(f, s, base, users);
        add_vendors(f, s, base);
    }
    return std::move(f).all();
}
