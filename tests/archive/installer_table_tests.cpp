// The built installer carries the program first, then the programs an installation runs, and
// the demo license under a name nothing reads as a license; on Windows, where no package brings
// it, the exporter too.
#include "archive/archive_table.h"
#include "archive/archive_verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

TEST(Installer, TableReadsBackWithTheProgramFirst) {
    ArchiveList list(archive_read_table(VORA_INSTALLER_PATH));
    ASSERT_TRUE(list);
    struct Expected {
        const char* name;
        uint32_t mode;
    } expected[] = {
#ifdef _WIN32
        {"vora-license-info.exe", 0755},
        {"RAVODU.EXE", 0755},
        {"voralic.exe", 0755},
        {"vora_license_exporter.exe", 0755},
#else
        {"vora-license-info", 0755},
        {"RAVODU.EXE", 0755},
        {"voralic", 0755},
#endif
        {"server_data.sample", 0644}};
    const ArchiveMember* m = list.get();
    for (const Expected& e : expected) {
        ASSERT_TRUE(m) << "missing " << e.name;
        EXPECT_EQ(m->name, e.name);
        EXPECT_EQ(m->type, ARCHIVE_FILE);
        EXPECT_EQ(m->mode, e.mode) << e.name;
        m = m->next;
    }
    ASSERT_TRUE(m) << "the digests";
    EXPECT_EQ(m->name, ".payload.sha256");
    EXPECT_EQ(m->type, ARCHIVE_DATA);
    EXPECT_FALSE(m->next) << "no more members";
    EXPECT_EQ(list->offset, 0u) << "the program is the start of the file";
    EXPECT_EQ(list->size, std::filesystem::file_size(VORA_PROGRAM_PATH));
}

TEST(Installer, PayloadPassesItsOwnDigests) {
    ArchiveList list(archive_read_table(VORA_INSTALLER_PATH));
    ASSERT_TRUE(list);
    FILE* archive = fopen(VORA_INSTALLER_PATH, "rb");
    ASSERT_TRUE(archive);
    const ArchiveMember* bad = nullptr;
    EXPECT_EQ(archive_verify(archive, list.get(), &bad), ARCHIVE_VERIFY_DIGESTS_MATCH)
        << (bad ? bad->name : "");
    fclose(archive);
}
