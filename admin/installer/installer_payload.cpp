#include "admin/installer/installer_payload.h"

#include "admin/installer/installer_list.h"
#include "admin/texts/message_texts.h"
#include "archive/archive_error.h"
#include "archive/archive_table.h"
#include "platform/descriptor.h"
#include "platform/last_error.h"

OpenedPayload::~OpenedPayload() {
    if (file)
        std::fclose(file);
}

std::optional<PageMessage> OpenPayload(const std::string& path, OpenedPayload& payload) {
    // Opened first: the table is read from the file the extraction then reads, and the payload
    // is checked against its digests before anything is written.
    const int fd = platform_open_regular_to_read(path);
    payload.file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!payload.file) {
        platform_set_errno();
        return PageMessage{"CANNOT OPEN ARCHIVE!", {"Open failed for:", path, LastErrorText()}};
    }
    payload.table.reset(archive_read_table(path.c_str()));
    if (!payload.table)
        return PageMessage{
            "NO RAVODU ARCHIVE",
            {"No installer payload in:", path, archive_error_text(archive_last_error())}};
    payload.state.table = payload.table.get();
    payload.state.archive = payload.file;
    payload.state.display = ArchiveDisplayItems(payload.table.get());
    return std::nullopt;
}
