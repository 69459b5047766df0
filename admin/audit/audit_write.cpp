// The journal's side: one datagram of the journal's native protocol, each field a line
// "NAME=value" (a value with a line feed would travel length-prefixed, but ours never holds
// one: audit_cleaned made it a space). Sent on a socket of our own that never blocks, rather
// than through sd_journal_sendv, whose socket blocks for as long as a stopped or flooded
// journald leaves its queue full; we wait for room at most kAuditWriteLimit.
#include "admin/audit/audit_write.h"

#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_ids.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {

const char kJournalSocket[] = "/run/systemd/journal/socket";

int priority(AuditResult result) {
    switch (result) {
    case AuditResult::Done:
        return LOG_INFO;
    case AuditResult::Refused:
        return LOG_WARNING;
    default:
        return LOG_ERR;
    }
}

std::string journal_entry(const AuditRecord& r) {
    std::string e = "MESSAGE=" + audit_message(r) + "\n";
    e += std::string("MESSAGE_ID=") + audit_message_id(r.action) + "\n";
    e += "PRIORITY=" + std::to_string(priority(r.result)) + "\n";
    e += std::string("SYSLOG_IDENTIFIER=") + kAuditIdentifier + "\n";
    e += std::string("VORA_ACTION=") + audit_action_name(r.action) + "\n";
    e += "VORA_TARGET=" + r.target + "\n";
    e += std::string("VORA_RESULT=") + audit_result_name(r.result) + "\n";
    e += "VORA_RESULT_CODE=" + std::to_string(r.result_code) + "\n";
    e += std::string("VORA_FACE=") + audit_face_name(r.face) + "\n";
    if (!r.detail.empty())
        e += "VORA_DETAIL=" + r.detail + "\n";
    return e;
}

// A datagram socket connected to the journal, never blocking; -1 when there is no journal.
int connect_journal() {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, kJournalSocket, sizeof kJournalSocket);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the datagram, waiting for room in the journal's queue until the deadline.
bool send_by(int fd, const std::string& entry, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (send(fd, entry.data(), entry.size(), MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EAGAIN && errno != EINTR)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool audit_write(const AuditRecord& record) {
    const auto deadline = std::chrono::steady_clock::now() + kAuditWriteLimit;
    int fd = connect_journal();
    if (fd < 0)
        return false;
    bool sent = send_by(fd, journal_entry(audit_cleaned(record)), deadline);
    close(fd);
    return sent;
}
