/*
 * Finds the archive in the running executable and keeps its table and open file in the shared
 * AppState.
 */
#include "app/installer/payload_archive.h"

#include "app/app_state.h"
#include "archive/archive_table.h"
#include "builder/dialogs.h"
#include "platform/self_path.h"

#include <cstdlib>
#include <string>

namespace {
// Exit code when the archive found cannot be read: the installation did not take place.
constexpr int kCannotOpenArchive = 1;
} // namespace

FILE* OpenArchiveFile(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        SimpleMessage("CANNOT OPEN ARCHIVE!", "Open failed for:", path, nullptr);
        std::exit(kCannotOpenArchive);
    }
    return file;
}

const ArchiveMember* OpenPayloadArchive() {
    AppState& app = TheAppState();
    // Only a table that was found is remembered; without one, a later call reads the executable
    // again.
    if (app.archiveTable)
        return app.archiveTable;
    const std::string self = platform_executable_path();
    const ArchiveMember* table = archive_read_table(self.c_str());
    if (!table)
        return nullptr;
    // Opened before the table is stored, so a stored table comes with an open file.
    app.archiveFile = OpenArchiveFile(self.c_str());
    app.archiveTable = table;
    return table;
}
