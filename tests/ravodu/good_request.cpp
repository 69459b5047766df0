/*
 * Makes one request on a new connection and checks the answer; a run list that breaks off early
 * fails because its records no longer add up to `jobs`.
 */
#include "good_request.h"

#include "client/connection.h"
#include "client/requests.h"

bool AnswersAGoodRequest(const ServerEntry& e, int i, size_t jobs, int wait_seconds) {
    Connection* c = open_server(&e, -1, wait_seconds, wait_seconds, nullptr);
    if (!c)
        return false;
    if (i % 2 == 0)
        return query_server_version(c, nullptr, 0) >= 1.22f;
    if (request_run_list(c) != kRequestSent)
        return false;
    JobRecord r;
    size_t n = 0;
    while (read_job_record(c, &r) == kReadOne)
        ++n;
    return n == jobs;
}
