/*
 * Feeds hand-built archive bytes to archive_read_table and checks the member list or the error
 * code that comes back. ReadTable::read writes the bytes into the test's own work folder, plants a
 * sentinel error code and reads the table, so a test can tell a code set by the reader from one
 * left alone. Other tests cover the error state, which is kept per thread, and the texts for the
 * codes.
 */
#include "archive/archive_error.h"
#include "archive/archive_table.h"
#include "archive_test_util.h"

#include <thread>

namespace {

// A code no operation sets, to see that a failure leaves it alone.
constexpr ArchiveErrorCode unchanged = static_cast<ArchiveErrorCode>(99);

struct TableCase {
    const char* what;
    std::string bytes;
    int code;
};

// Does not check the parts against each other, so a case can pair a record that claims 3 bytes
// with only 2 bytes of data.
std::string data_then_table(const std::string& data, const std::string& table) {
    return data + table + raw_trailer(static_cast<uint32_t>(table.size()));
}

std::vector<TableCase> bad_tables() {
    // This record takes 11 bytes: type 1, name and zero 2, mode 4, size 4. Cut to 9 below, it
    // lacks the last two bytes of its size.
    std::string file_record = raw_record({2, "a", 0644, "xyz"});
    // 1024 characters stand before the first zero byte, one more than the 1023 character name that
    // GivesMembersInOrderWithOffsets reads back.
    std::string no_zero = std::string(1, '\2') + std::string(1024, 'n') + std::string(8, '\0');
    return {
        {"fewer than 8 bytes", "GZ'_", ARCHIVE_NO_TABLE},
        {"no magic", std::string(32, 'x'), ARCHIVE_NOT_ARCHIVE},
        {"magic without room for a table", raw_trailer(0), ARCHIVE_BAD_TABLE},
        {"table length of the whole file", "abcd" + raw_trailer(4), ARCHIVE_BAD_TABLE},
        {"table length past the file", "abcd" + raw_trailer(1000), ARCHIVE_BAD_TABLE},
        {"table length 0", "abcd" + raw_trailer(0), ARCHIVE_NO_ENTRIES},
        {"sizes past the table's start", data_then_table("xy", file_record), ARCHIVE_BAD_TABLE},
        {"unknown type byte", data_then_table("xyz", std::string(1, '\3') + "a" + '\0' + "mode"),
         unchanged},
        {"record running into the trailer", data_then_table("xyz", file_record.substr(0, 9)),
         unchanged},
        {"name without its zero byte", data_then_table("x", no_zero), unchanged},
    };
}

struct ReadTable : ArchiveDir {
    ArchiveList read(const std::string& bytes) {
        write_file("archive", bytes);
        // Set right before the read, so the code a test sees afterwards was either set by that
        // read or is still this sentinel.
        archive_set_last_error(unchanged);
        return ArchiveList(archive_read_table("archive"));
    }
};

} // namespace

TEST_F(ReadTable, RefusesDamagedFilesWithTheirCodes) {
    for (const auto& c : bad_tables()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.bytes).get(), nullptr);
        EXPECT_EQ(archive_last_error(), c.code);
    }
}

TEST_F(ReadTable, RefusesMissingAndNullPaths) {
    EXPECT_EQ(archive_read_table(nullptr), nullptr);
    EXPECT_EQ(archive_last_error(), ARCHIVE_NULL_NAME);
    EXPECT_EQ(archive_read_table("no-such-file"), nullptr);
    EXPECT_EQ(archive_last_error(), ARCHIVE_STAT_FAILED);
}

// Each thread reads the code of its own last failure, as with the platform's last error.
TEST(ArchiveLastError, IsTheCallingThreadsOwn) {
    archive_set_last_error(ARCHIVE_SEEK_FAILED);
    ArchiveErrorCode other = ARCHIVE_OKAY;
    // The join ends the thread before other is read, so the two threads do not touch it at the
    // same time.
    std::thread([&] {
        EXPECT_EQ(archive_last_error(), ARCHIVE_OKAY) << "a new thread has no failure yet";
        archive_read_table(nullptr);
        other = archive_last_error();
    }).join();
    EXPECT_EQ(other, ARCHIVE_NULL_NAME);
    EXPECT_EQ(archive_last_error(), ARCHIVE_SEEK_FAILED);
}

TEST_F(ReadTable, GivesMembersInOrderWithOffsets) {
    std::vector<RawMember> members = {
        {1, "bin", 0755, ""},
        {2, "bin/first", 0755, "12345"},
        {0, "hidden", 0600, "ab"},
        {2, std::string(1023, 'n'), 0644, "xyz"},
    };
    ArchiveList list = read(raw_archive(members));
    ASSERT_NE(list, nullptr);
    std::vector<uint32_t> offsets, sizes;
    const ArchiveMember* m = list.get();
    for (const auto& expected : members) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, expected.type);
        EXPECT_EQ(m->name, expected.name);
        EXPECT_EQ(m->mode, expected.mode);
        offsets.push_back(m->offset);
        sizes.push_back(m->size);
        m = m->next;
    }
    EXPECT_EQ(m, nullptr);
    // Each offset is the sum of the sizes before it: the directory adds 0, bin/first 5 and hidden
    // 2, which puts the last member at 7.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 0, 5, 7}));
    EXPECT_EQ(sizes, (std::vector<uint32_t>{0, 5, 2, 3}));
}

TEST_F(ReadTable, ErrorTextsCoverEveryCode) {
    EXPECT_STREQ(archive_error_text(0), "okay");
    EXPECT_STREQ(archive_error_text(3), "does not appear to be an archive -- no table");
    EXPECT_STREQ(archive_error_text(11), "ignoring 0 length file to be archive");
    EXPECT_STREQ(archive_error_text(24), "write failed to target while extracting");
    EXPECT_STRNE(archive_error_text(ARCHIVE_UNSAFE_PATH), "unknown error");
    EXPECT_STRNE(archive_error_text(PACK_OUTPUT_IS_SOURCE), "unknown error");
    EXPECT_STRNE(archive_error_text(ARCHIVE_NO_DIGEST_LIBRARY), "unknown error");
    EXPECT_STREQ(archive_error_text(33), "unknown error");
    EXPECT_STREQ(archive_error_text(-1), "unknown error");
}
