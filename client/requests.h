// The administrative requests and the readers of their replies. Each request uses its own
// connection from open_server; these functions close it on failure and at the end of a reply.
#pragma once

#include "client/connection.h"

#include <cstddef>
#include <cstdint>

struct JobRecord {
    uint16_t code = 0; // 205 or 206
    char user[9] = {};
    uint32_t pid = 0;
    char host[17] = {};
    char program[17] = {};
    char start[17] = {}; // "Mon Jan  5 09:07"
    // Decoded start; -1 where the text holds no known name or no number.
    int weekday = -1; // 0 Sun .. 6 Sat
    int month = -1;   // 0 Jan .. 11 Dec
    int day = -1;
    int hour = -1;
    int minute = -1;
    uint16_t extra1 = 0;
    uint32_t extra2 = 0;
    uint32_t extra3 = 0;
};

// Fills `record` from a job record payload; bytes beyond `length` read as zero.
void decode_job_record(const unsigned char* payload, size_t length, JobRecord& record);

int request_run_list(Connection* conn);
int request_wait_list(Connection* conn);
int read_job_record(Connection* conn, JobRecord* record);

int request_server_info(Connection* conn);
int read_info_line(Connection* conn, char* text, size_t size);

int request_license_summary(Connection* conn, int option);
int read_summary_text(Connection* conn, char* text, size_t size);

int request_vendor_list(Connection* conn);
int read_vendor_line(Connection* conn, char* text, size_t size);

constexpr int kProductItemSlots = 20;
// `items`: kProductItemSlots pointers; up to 19 new texts (malloc) followed by NULL.
// -1 also when the names do not fit one request of kProductRequestMax bytes (nothing is sent).
int request_product_info(Connection* conn, const char* vendor, const char* product, char** items);
// Frees the texts of `items` and sets the slots to NULL.
void free_product_items(char** items);

enum EndJobResult {
    kEndJobDone = 0,
    kEndJobNotFound = -1,
    kEndJobDenied = -2,
    kEndJobSendFailed = -3,
    kEndJobNoReply = -4,
    kEndJobOtherAnswer = -5,
    kEndJobNoKey = -6, // no job-end key is configured: nothing was sent
};
int end_job(Connection* conn, const char* user, uint32_t pid, const char* host);

// The version number; -1 no network or no connection, -2 send failed, -3 short reply,
// -4 another reply. `text` (may be NULL) receives the version text cut to size - 1.
float query_server_version(Connection* conn, char* text, size_t size);
