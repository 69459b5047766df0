// The deployment's 16-byte key that authenticates ending a job. There is no built-in key.
#pragma once

#include "client/md5.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

using JobEndKey = std::array<unsigned char, 16>;

// The key the settings give and, for each setting that is set but unusable, one line saying
// which (never its value). Problems may come with a key: a malformed VORA_JOB_END_KEY before a
// good file.
struct JobEndKeySettings {
    std::optional<JobEndKey> key;
    std::vector<std::string> problems;
};

// VORA_JOB_END_KEY (32 hex digits), else the file named by VORA_JOB_END_KEY_FILE holding them
// (surrounding white space allowed).
JobEndKeySettings read_job_end_key_settings();

// The key of read_job_end_key_settings(), if any.
std::optional<JobEndKey> job_end_key_from_settings();

// 32 hex digits, either case, nothing else.
std::optional<JobEndKey> parse_job_end_key(const std::string& text);

// MD5 of the first 15 key bytes, the request bytes, and the 15 sums of neighbouring key bytes.
bool job_end_digest(const JobEndKey& key, std::span<const unsigned char> request, Md5Digest& out);
