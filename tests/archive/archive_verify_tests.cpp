// A payload whose bytes are wrong is refused before anything of it is extracted, naming the
// member: damage to an archive that vora-pack packed with its digests, and to one without them
// written here byte by byte.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_table.h"
#include "archive/archive_verify.h"
#include "archive_test_util.h"

#include <functional>

namespace {

// The programs of an installation: the first one's 23 bytes are followed by the 20 of the
// second, so a size read as 20 has RAVODU.EXE begin with the end of vora-license-info.
const std::vector<RawMember> kMembers = {
    {2, "vora-license-info", 0755, "#!/bin/sh\necho license\n"},
    {2, "RAVODU.EXE", 0755, "#!/bin/sh\necho serv\n"},
    {2, "voralic", 0755, "#!/bin/sh\necho voralic\n"},
};
const std::string kDigests = ".payload.sha256";

uint64_t table_start(const std::string& bytes) {
    std::size_t n = bytes.size();
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(bytes[n - 8 + i]);
    return n - 8 - length;
}

// Adds delta to the size in the table record of the file member name.
void add_to_size(std::string& bytes, const std::string& name, int delta) {
    std::size_t record = bytes.find("\x02" + name + '\0', table_start(bytes));
    ASSERT_NE(record, std::string::npos) << name;
    auto* size = reinterpret_cast<unsigned char*>(&bytes[record + 1 + name.size() + 1 + 4]);
    size[0] = static_cast<unsigned char>(size[0] + delta); // the sizes here are below 256
}

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    // What the check says with digests, and without (code 0: nothing to see, it extracts).
    int code_with, code_without;
    std::string member_with, member_without;
};

std::vector<Damage> damages() {
    return {
        {"a flipped data byte", [](std::string& b) { b[23 + 5] ^= 0x01; }, ARCHIVE_DIGEST_MISMATCH,
         0, "RAVODU.EXE", ""},
        {"a size changed from 23 to 20",
         [](std::string& b) { add_to_size(b, "vora-license-info", -3); }, ARCHIVE_DIGEST_MISMATCH,
         ARCHIVE_BAD_LAYOUT, "vora-license-info", "voralic"},
        {"a member overlapping the next one",
         [](std::string& b) {
             add_to_size(b, "vora-license-info", +3);
             add_to_size(b, "RAVODU.EXE", -3);
         },
         ARCHIVE_DIGEST_MISMATCH, 0, "vora-license-info", ""},
        {"a gap between the data and the table",
         [](std::string& b) { b.insert(table_start(b), "gap!!"); }, ARCHIVE_DIGEST_MISMATCH,
         ARCHIVE_BAD_LAYOUT, "vora-license-info", "voralic"},
        {"a renamed member", [](std::string& b) { b[table_start(b) + 1] = 'V'; },
         ARCHIVE_TABLE_DIGEST_MISMATCH, 0, kDigests, ""},
    };
}

struct Verify : ArchiveDir {
    std::string packed() {
        std::string spec;
        for (const RawMember& m : kMembers) {
            write_file(root / m.name, m.data);
            spec += "file " + m.name + " 0755 " + (root / m.name).string() + "\n";
        }
        write_file(root / "spec", spec);
        std::string output;
        EXPECT_EQ(RunProgram({build_file(VORA_PACK_PATH), (root / "spec").string(),
                              (root / "packed").string()},
                             output),
                  0)
            << output;
        return read_file(root / "packed");
    }

    // The installer's order: the check, and only when it passes the extraction of every file.
    int install(const std::string& bytes, std::string& bad_name) {
        write_file(root / "archive", bytes);
        ArchiveList list(archive_read_table((root / "archive").string().c_str()));
        if (!list)
            return -100 - archive_last_error();
        FILE* archive = fopen((root / "archive").string().c_str(), "rb");
        const ArchiveMember* bad = nullptr;
        int result = archive_verify(archive, list.get(), &bad);
        bad_name = bad ? bad->name : "";
        for (const ArchiveMember* m = list.get(); result != ARCHIVE_VERIFY_REFUSED && m;
             m = m->next) {
            if (m->type == ARCHIVE_FILE) {
                EXPECT_EQ(archive_extract_member(archive, m), ARCHIVE_EXTRACT_OK) << m->name;
            }
        }
        fclose(archive);
        return result;
    }

    bool nothing_extracted() { return fs::is_empty(work); }

    void empty_work() {
        for (const auto& entry : fs::directory_iterator(work))
            fs::remove_all(entry.path());
    }
};

} // namespace

TEST_F(Verify, WholeArchivesExtractWithAndWithoutDigests) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"packed with digests", packed(), ARCHIVE_VERIFY_DIGESTS_MATCH},
        {"written without digests", raw_archive(kMembers), ARCHIVE_VERIFY_NO_DIGESTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad;
        EXPECT_EQ(install(c.bytes, bad), c.result) << archive_error_text(archive_last_error());
        EXPECT_EQ(bad, "");
        for (const RawMember& m : kMembers)
            EXPECT_EQ(read_file(m.name), m.data);
        empty_work();
    }
}

TEST_F(Verify, DamagedPayloadIsRefusedBeforeAnythingIsWrittenNamingTheMember) {
    const std::string with = packed(), without = raw_archive(kMembers);
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        std::string bytes = with, bad;
        d.apply(bytes);
        EXPECT_EQ(install(bytes, bad), ARCHIVE_VERIFY_REFUSED);
        EXPECT_EQ(archive_last_error(), d.code_with) << archive_error_text(archive_last_error());
        EXPECT_EQ(bad, d.member_with);
        EXPECT_TRUE(nothing_extracted());

        bytes = without;
        d.apply(bytes);
        int result = install(bytes, bad);
        if (d.code_without == 0) {
            EXPECT_EQ(result, ARCHIVE_VERIFY_NO_DIGESTS) << "only digests can tell";
        } else {
            EXPECT_EQ(result, ARCHIVE_VERIFY_REFUSED);
            EXPECT_EQ(archive_last_error(), d.code_without);
            EXPECT_EQ(bad, d.member_without);
            EXPECT_TRUE(nothing_extracted());
        }
        empty_work();
    }
}

TEST_F(Verify, DamagedDigestsRefuseTheArchive) {
    std::string bytes = packed(), bad;
    // The digest member holds four digests; one fewer does not fit the members before it.
    std::size_t record = bytes.find('\0' + kDigests + '\0', table_start(bytes));
    ASSERT_NE(record, std::string::npos);
    bytes[record + 1 + kDigests.size() + 1 + 4] = 3 * 32;
    bytes.erase(table_start(bytes) - 32, 32);
    EXPECT_EQ(install(bytes, bad), ARCHIVE_VERIFY_REFUSED);
    EXPECT_EQ(archive_last_error(), ARCHIVE_BAD_DIGESTS);
    EXPECT_EQ(bad, kDigests);
    EXPECT_TRUE(nothing_extracted());
}
