// Writes audit records until the journal stops taking them or `count` are written, and says how
// many it wrote: "wrote N of COUNT".
#include "admin/audit/audit_write.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    int written = 0;
    while (written < count && audit_write({AuditAction::EndJob, "flood " + std::to_string(written),
                                           AuditResult::Done, 0, AuditFace::Voralic, ""}))
        ++written;
    std::printf("wrote %d of %d\n", written, count);
    return 0;
}
