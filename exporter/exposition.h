// Prometheus's text exposition format (version 0.0.4), written by hand because it is small.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Labels = std::vector<std::pair<std::string, std::string>>;

struct MetricSample {
    Labels labels;
    double value = 0;
};

struct MetricFamily {
    std::string name;
    std::string help;
    std::string type; // "gauge", "counter", ...
    std::vector<MetricSample> samples;
};

inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

// Valid UTF-8 stays as it is; each byte of an invalid sequence is read as Latin-1, since the
// servers' texts may come in either.
std::string as_utf8(std::string_view text);

// A label value: backslash, double quote and line feed escaped, in UTF-8.
std::string escape_label_value(std::string_view value);

// A HELP text: backslash and line feed escaped.
std::string escape_help(std::string_view help);

// "1", "0.25", "1.7e+09", "+Inf", "NaN".
std::string format_value(double value);

// HELP, TYPE and every sample; a family without samples writes nothing.
void write_family(std::string& out, const MetricFamily& family);
std::string write_families(const std::vector<MetricFamily>& families);
