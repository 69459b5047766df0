// Lists the payload table of its own executable: how a packed program finds its members.
#include "archive/archive_error.h"
#include "archive/archive_table.h"
#include "platform/self_path.h"

#include <cstdio>

int main() {
    ArchiveList list(archive_read_table(platform_executable_path().c_str()));
    if (!list) {
        printf("%s\n", archive_error_text(archive_last_error()));
        return 1;
    }
    for (const ArchiveMember* m = list.get(); m; m = m->next)
        printf("%d %s %o %u %u\n", m->type, m->name.c_str(), m->mode, m->offset, m->size);
    return 0;
}
