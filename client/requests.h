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

// A request sent, or not (the connection is closed then).
enum RequestResult : int {
    kRequestSent = 0,
    kRequestFailed = -1,
};
// A reader's result: one more reply read into its place, or the end of the replies (the
// connection is closed then; the reader is not called again).
enum ReadResult : int {
    kReadOne = 0,
    kReadEnd = -1,
};

RequestResult request_run_list(Connection* conn);
RequestResult request_wait_list(Connection* conn);
ReadResult read_job_record(Connection* conn, JobRecord* record);

RequestResult request_server_info(Connection* conn);
ReadResult read_info_line(Connection* conn, char* text, size_t size);

RequestResult request_license_summary(Connection* conn, int option);
ReadResult read_summary_text(Connection* conn, char* text, size_t size);

enum VendorListResult : int {
    kVendorListSent = 0,
    kVendorListNoConnection = -1,
    kVendorListSendFailed = -2,
};
VendorListResult request_vendor_list(Connection* conn);
ReadResult read_vendor_line(Connection* conn, char* text, size_t size);

constexpr int kProductItemSlots = 20;
// Why request_product_info gave no status.
enum ProductInfoFailure : int {
    kProductInfoFailed = -1,     // no connection or names, or sending or receiving failed
    kProductInfoOtherReply = -2, // a reply of another kind
    kProductInfoBadDigest = -3,  // a reply too short for its digest, or whose digest is wrong
};
// The server's status (0 or more), or a ProductInfoFailure. `items`: kProductItemSlots
// pointers; up to 19 new texts (malloc) followed by NULL. kProductInfoFailed also when the
// names do not fit one request of kProductRequestMax bytes (nothing is sent).
int request_product_info(Connection* conn, const char* vendor, const char* product, char** items);
// Frees the texts of `items` and sets the slots to NULL.
void free_product_items(char** items);

enum EndJobResult : int {
    kEndJobDone = 0,
    kEndJobNotFound = -1,
    kEndJobDenied = -2,
    kEndJobSendFailed = -3,
    kEndJobNoReply = -4,
    kEndJobOtherAnswer = -5,
    kEndJobNoKey = -6, // no job-end key is configured: nothing was sent
};
EndJobResult end_job(Connection* conn, const char* user, uint32_t pid, const char* host);

// Why query_server_version gave no version number.
enum VersionFailure : int {
    kVersionNoNetwork = -1, // no network, or no connection
    kVersionSendFailed = -2,
    kVersionShortReply = -3,
    kVersionOtherReply = -4, // a reply of another kind
};
// The version number, or a VersionFailure. `text` (may be NULL) receives the version text
// cut to size - 1.
float query_server_version(Connection* conn, char* text, size_t size);
