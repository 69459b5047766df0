// The packing tool and the archives it makes, read back and extracted by the archive layer.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_table.h"
#include "archive_test_util.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// Runs the packing tool as a separate program on small source trees and checks what it leaves
// through the archive reader. A test writes its sources and a spec that names them, runs the tool,
// then looks at the exit status, the printed text and the archive. Two fixed byte strings hold
// both reader and packer to one layout. Other tests cover refused and failed packs, the order of
// sync and rename under strace, and a packed program that lists its own table. Runs within a test
// share the spec path and the output string, so a later run overwrites them.
struct Pack : ArchiveDir {
    fs::path src, spec, out;
    std::string output;

    void SetUp() override {
        ArchiveDir::SetUp();
        src = root / "src";
        spec = root / "spec";
        out = root / "archive";
        fs::create_directory(src);
    }
    // Replaces the spec, packs it to out and returns the tool's exit status, with its text left in
    // output. In these tests 0 is a full pack, 1 a pack that left sources out, 2 a refusal and 3 a
    // member past 4 GiB.
    int pack(const std::string& spec_text) {
        write_file(spec, spec_text);
        return RunProgram({build_file(VORA_PACK_PATH), spec.string(), out.string()}, output);
    }
    // Returns the path for a spec line, so a call can stand inside the expression that builds the
    // spec. A repeated name rewrites the same file and gives the same path.
    std::string source(const std::string& name, const std::string& bytes) {
        write_file(src / name, bytes);
        return (src / name).string();
    }
};

using namespace std::string_literals;

// An archive written out byte by byte: the data of the file and of the data member, in table
// order from byte 0, then one record each for a directory (no size), a file and a data member,
// the table's length and the magic. All integers little-endian.
const std::string kHandmade = "abc"s + "zz"s +                                       // data
                              "\x01"s + "d\0"s + "\xe8\x01\0\0"s +                   // dir d 0750
                              "\x02"s + "d/f\0"s + "\xa4\x01\0\0"s + "\x03\0\0\0"s + // 0644, 3
                              "\x00"s + "x\0"s + "\x80\x01\0\0"s + "\x02\0\0\0"s +   // 0600, 2
                              "\x1f\0\0\0"s +                                        // table: 31
                              "\x47\x5d\x27\x5f"s;                                   // magic

// What the packing tool makes of the same members: the same data and records with its digest
// member added last, a data member (type 0) that a reader of the layout above skips. Its data,
// right after the other members' and before the table: the SHA-256 of "abc", of "zz" and of the
// 31 bytes of records before its own.
std::string from_hex(const char* hex) {
    std::string bytes;
    // Stops at the terminator, so a lone last digit is dropped: "4a6" gives the one byte 0x4a.
    // Copying two characters keeps stoi from reading on into the next pair.
    for (; hex[0] && hex[1]; hex += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16));
    return bytes;
}

// Skips the 5 data bytes and takes the records, 7 bytes for d, 13 for d/f and 11 for x. kHandmade
// must stay defined above: globals of one source file are initialised in the order they are
// written.
const std::string kHandmadeRecords = kHandmade.substr(5, 31);
// The digest member's own record takes 25 bytes: 1 for the type, 16 for the name with its NUL, 4
// for the mode and 4 for the size. With the 31 before it the table comes to 56.
const std::string kPacked =
    "abc"s + "zz"s +
    from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") +        // "abc"
    from_hex("4a60bf7d4bc1e485744cf7e8d0860524752fca1ce42331be7c439fd23043f151") +        // "zz"
    from_hex("4f76f3f394723cc28324ee8bd156bd7241578050afa77f0cef9a46c24ff8a740") +        // records
    kHandmadeRecords + "\x00"s + ".payload.sha256\0"s + "\xa4\x01\0\0"s + "\x60\0\0\0"s + // 96
    "\x38\0\0\0"s +                                                                       // 56
    "\x47\x5d\x27\x5f"s;

struct Expected {
    int type;
    std::string name;
    unsigned mode;
    std::string data;
};

} // namespace

// Builds the spec from one list and holds the table, the extracted files and their modes against
// that same list, so the reader must also keep the spec's order.
TEST_F(Pack, TenMembersReadBackAndExtractWithTheirModes) {
    std::vector<Expected> members = {
        {2, "vora-pack", 0755, read_file(build_file(VORA_PACK_PATH))},
        {1, "share", 0750, ""},
        {2, "share/big", 0644, std::string(100000, 'b')},
        {2, "share/one", 0600, "1"},
        {1, "share/deep", 0700, ""},
        {2, "share/deep/tool", 0755, "#!/bin/sh\n"},
        {0, "payload.dat", 0640, "data member"},
        {2, "server_data", 0644, "HOST: localhost\nPORT: 31010\n"},
        {2, "README.md", 0444, read_file(build_file(VORA_README_PATH))},
        {2, "last", 0711, std::string(8192, 'l')},
    };
    std::string text = "# ten members\n\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        std::ostringstream line;
        line << (m.type == 1   ? "dir"
                 : m.type == 0 ? "data"
                               : "file")
             << ' ' << m.name << " 0" << std::oct << m.mode;
        // The path follows two spaces and holds one itself, as in "source 0", so the packer has to
        // cope with a run of blanks and with a blank inside a source path.
        if (m.type != 1)
            line << "  " << source("source " + std::to_string(i), m.data);
        text += line.str() + "\n";
    }
    ASSERT_EQ(pack(text), 0) << output;
    EXPECT_EQ(output, "");

    ArchiveList list(archive_read_table(out.string().c_str()));
    ASSERT_NE(list, nullptr) << archive_error_text(archive_last_error());
    FILE* archive = fopen(out.string().c_str(), "rb");
    const ArchiveMember* m = list.get();
    for (const auto& e : members) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, e.name);
        EXPECT_EQ(m->type, e.type);
        EXPECT_EQ(archive_extract_member(archive, m), ARCHIVE_EXTRACT_OK) << e.name;
        m = m->next;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, ".payload.sha256"); // the digests, which nobody extracts
    EXPECT_EQ(m->next, nullptr);
    fclose(archive);
    EXPECT_EQ(list->offset, 0u); // the program comes first, from byte 0
    // Modes are set in a pass of their own once extraction is over, so they are checked only from
    // here on. The list still holds the digest member, which was not extracted, and the pass must
    // get by without its file.
    archive_apply_modes(list.get());
    for (const auto& e : members) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(has_mode(e.name, e.mode));
        if (e.type != 1) {
            EXPECT_EQ(read_file(e.name), e.data);
        }
    }
}

// Reads fixed bytes, then packs the same three members and compares the result with kPacked byte
// for byte. A round trip alone would still pass if packer and reader both changed the layout in
// the same way; this test would fail.
TEST_F(Pack, HandWrittenArchiveIsReadAndPackedAlikeWithDigestsAdded) {
    write_file("handmade", kHandmade);
    ArchiveList list(archive_read_table("handmade"));
    ASSERT_NE(list, nullptr) << archive_error_text(archive_last_error());
    struct Want {
        int type;
        const char* name;
        uint32_t mode, offset, size;
    };
    // A directory takes no data, so d and d/f both have offset 0, and x starts at 3, right after
    // "abc".
    const Want want[] = {{1, "d", 0750, 0, 0}, {2, "d/f", 0644, 0, 3}, {0, "x", 0600, 3, 2}};
    const ArchiveMember* m = list.get();
    for (const Want& w : want) {
        ASSERT_NE(m, nullptr) << w.name;
        EXPECT_EQ(m->type, w.type) << w.name;
        EXPECT_EQ(m->name, w.name);
        EXPECT_EQ(m->mode, w.mode) << w.name;
        EXPECT_EQ(m->offset, w.offset) << w.name;
        EXPECT_EQ(m->size, w.size) << w.name;
        m = m->next;
    }
    EXPECT_EQ(m, nullptr);

    ASSERT_EQ(pack("dir d 0750\nfile d/f 0644 " + source("f", "abc") + "\ndata x 0600 " +
                   source("x", "zz") + "\n"),
              0)
        << output;
    EXPECT_EQ(read_file(out), kPacked);
    // Read by the layout alone, the packed archive gives the same members at the same offsets,
    // and the digests as a data member after them.
    ArchiveList packed(archive_read_table(out.string().c_str()));
    ASSERT_NE(packed, nullptr);
    m = packed.get();
    for (const Want& w : want) {
        ASSERT_NE(m, nullptr) << w.name;
        EXPECT_EQ(m->name, w.name);
        EXPECT_EQ(m->offset, w.offset) << w.name;
        m = m->next;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 0);
    // The digests start after 3 + 2 bytes of data. Their 96 bytes are 32 for each of the two
    // members with data and 32 for the records; the directory has none.
    EXPECT_EQ(m->offset, 5u);
    EXPECT_EQ(m->size, 96u);
    EXPECT_EQ(m->next, nullptr);
}

TEST_F(Pack, ReportsItsFailuresWithTheirTexts) {
    std::string ok = source("ok", "fine");
    // One bad spec or output path for each case. Mode 0948 fails because 9 and 8 are not octal
    // digits. A spec whose single source is missing ends like one without members, since skipping
    // it leaves nothing to pack.
    struct Case {
        const char* what;
        std::string spec;
        fs::path out;
        int status;
        const char* text;
    } cases[] = {
        {"spec without members", "# nothing\n", out, 2, "no files/directories found in spec file"},
        {"malformed line", "file x\n", out, 2, "malformed line in spec file"},
        {"unknown type", "link x 0644 " + ok + "\n", out, 2, "malformed line"},
        {"unsafe name", "file ../x 0644 " + ok + "\n", out, 2, "malformed line"},
        {"bad mode", "file x 0948 " + ok + "\n", out, 2, "malformed line"},
        {"no output", "file x 0644 " + ok + "\n", (root / "no/such/dir").string(), 2,
         "couldn't open archive for writing"},
        {"only missing sources", "file x 0644 " + (src / "gone").string() + "\n", out, 2,
         "no files/directories found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(spec, c.spec);
        EXPECT_EQ(RunProgram({build_file(VORA_PACK_PATH), spec.string(), c.out.string()}, output),
                  c.status);
        EXPECT_NE(output.find(c.text), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(c.out)); // a failed pack leaves no archive behind
    }
    EXPECT_EQ(RunProgram({build_file(VORA_PACK_PATH)}, output), 2);
    EXPECT_NE(output.find("user error - NULL spec file specified"), std::string::npos);
    EXPECT_EQ(
        RunProgram({build_file(VORA_PACK_PATH), (root / "none").string(), out.string()}, output),
        2);
    EXPECT_NE(output.find("couldn't open spec file"), std::string::npos);
}

// A missing or empty source costs a warning and status 1, yet the archive is still written with
// what remains.
TEST_F(Pack, LeavesOutMissingAndEmptySourcesButSaysSo) {
    std::string text = "file gone 0644 " + (src / "gone").string() + "\n" + "file empty 0644 " +
                       source("empty", "") + "\n" + "file kept 0644 " + source("kept", "k") + "\n";
    EXPECT_EQ(pack(text), 1);
    EXPECT_NE(output.find("ignoring missing file to be archived"), std::string::npos) << output;
    EXPECT_NE(output.find("ignoring 0 length file to be archive"), std::string::npos) << output;
    ArchiveList list(archive_read_table(out.string().c_str()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name, "kept");
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->name, ".payload.sha256");
    EXPECT_EQ(list->next->size, 64u); // the digests of "kept" and of the table
    EXPECT_EQ(list->next->next, nullptr);
}

// What the output's folder holds: a refused or failed pack leaves no file of its own there.
std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory_iterator gives names in no fixed order, so they are sorted to let two listings
    // be compared with ==. Subfolders are named but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// The packer has to recognise a source by the file itself and not by its path text, because a link
// reaches the same file under another name. The message must still name the source as the spec
// gives it.
TEST_F(Pack, OutputAmongItsSourcesIsRefusedAndNothingChanges) {
    std::string a = source("a", "first source");
    std::string b = source("b", "second source");
    fs::create_hard_link(b, root / "b-link");
    const std::string text = "file a 0755 " + a + "\nfile b 0644 " + b + "\n";
    write_file(spec, text);
    struct Case {
        const char* what;
        fs::path output;
        std::string detail;
    };
    std::vector<Case> cases = {
        {"the first source", a, a},
        {"another source", b, b},
        {"a hard link to a source", root / "b-link", b},
        {"the spec file", spec, spec.string()},
    };
#ifndef _WIN32 // Windows links files only with a privilege
    fs::create_symlink(a, root / "a-symlink");
    cases.push_back({"a symbolic link to a source", root / "a-symlink", a});
#endif
    const std::vector<std::string> before = folder_names(src);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            RunProgram({build_file(VORA_PACK_PATH), spec.string(), c.output.string()}, output), 2);
        EXPECT_NE(output.find("archive would replace one of its own sources: " + c.detail),
                  std::string::npos)
            << output;
        EXPECT_EQ(read_file(a), "first source");
        EXPECT_EQ(read_file(b), "second source");
        EXPECT_EQ(read_file(spec), text);
#ifndef _WIN32
        // Reading a would not show this: its text stays the same even if the link itself were
        // replaced by an archive.
        EXPECT_TRUE(fs::is_symlink(root / "a-symlink"));
#endif
        EXPECT_EQ(folder_names(src), before);
    }
}

// Makes one good archive, then aims failing packs at the same path; the archive must keep its
// bytes and root its names. The listing of root does not look into src, so the sources added for
// later cases do not disturb it.
TEST_F(Pack, AFailedPackLeavesThePreviousArchiveWhole) {
    ASSERT_EQ(pack("file a 0755 " + source("a", "program") + "\n"), 0) << output;
    const std::string good = read_file(out);
    const std::vector<std::string> before = folder_names(root);
    // Sparse sources: sizes the reader cannot address, without the disk space. Where the
    // temporary folder refuses files that large (Wine on a small tmpfs does), there is nothing
    // to pack from.
    std::error_code resize_error;
    // Once a resize has failed no other is tried, because a later success would clear resize_error
    // and the test would run with sources of the wrong size.
    auto sparse = [&](const char* name, uint64_t size) {
        std::string path = source(name, "");
        if (!resize_error)
            fs::resize_file(path, size, resize_error);
        return path;
    };
    const uint64_t gib = uint64_t(1) << 30;
    std::string three_a = sparse("3g-a", 3 * gib), three_b = sparse("3g-b", 3 * gib);
    std::string five = sparse("5g", 5 * gib);
    if (resize_error)
        GTEST_SKIP() << "the temporary folder cannot hold sparse sources of 3 and 5 GiB: "
                     << resize_error.message();
    // Two files of 3 GiB fit, at offsets 0 and 3 GiB, but the next member would start at 6 GiB,
    // more than a 32-bit offset holds. So the message names the third member, by its source path
    // or, for a directory, by its name: a directory has an offset even without data. The single
    // file of 5 GiB starts at 0 and fails on its size.
    struct Case {
        const char* what;
        std::string spec;
        int status;
        std::string text;
    } cases[] = {
        {"nothing to pack", "file x 0644 " + (src / "gone").string() + "\n", 2,
         "no files/directories found in spec file"},
        {"a member past 4 GiB",
         "file a 0755 " + three_a + "\nfile b 0644 " + three_b + "\nfile c 0644 " +
             source("c", "c") + "\n",
         3, "archive too large - member offset or size past 4 GiB: " + source("c", "c")},
        {"a directory past 4 GiB",
         "file a 0755 " + three_a + "\nfile b 0644 " + three_b + "\ndir d 0755\n", 3,
         "archive too large - member offset or size past 4 GiB: d"},
        {"a member larger than 4 GiB", "file a 0755 " + five + "\n", 3,
         "archive too large - member offset or size past 4 GiB: " + five},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pack(c.spec), c.status);
        EXPECT_NE(output.find(c.text), std::string::npos) << output;
        EXPECT_EQ(read_file(out), good);
        EXPECT_EQ(folder_names(root), before);
    }
}

#ifndef _WIN32
// strace, which both watches the packer's system calls and kills it at one of them.
const char kStrace[] = "/usr/bin/strace";
// LeakSanitizer cannot run under ptrace: a sanitized build checks no leaks while traced.
const char kNoLeakCheckUnderTrace[] = "ASAN_OPTIONS=detect_leaks=0";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first line at or after from that holds every one of parts; lines.size() when none does.
std::size_t find_line(const std::vector<std::string>& lines, std::size_t from,
                      std::initializer_list<std::string> parts) {
    for (; from < lines.size(); ++from) {
        if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                return lines[from].find(part) != std::string::npos;
            }))
            break;
    }
    return from;
}

// Checks the order in the trace: sync the temporary, rename it to out, sync the folder. The first
// sync keeps a crash from leaving the archive's name on data that never reached the disk; the
// second makes the rename itself last.
TEST_F(Pack, SyncsTheArchiveBeforeTheRenameAndTheFolderAfter) {
    ASSERT_TRUE(fs::exists(kStrace)) << "strace comes with scripts/install-deps test-tools";
    write_file(spec, "file a 0755 " + source("a", "program") + "\n");
    const fs::path trace = root / "trace";
    // With -y strace prints the resolved path behind a descriptor, so the folder is needed in
    // canonical form. The arguments of rename are printed as the packer passed them, so that
    // search uses out unchanged.
    const std::string folder = fs::canonical(root).string();
    ASSERT_EQ(RunProgram({kStrace, "-f", "-qq", "-E", kNoLeakCheckUnderTrace, "-y", "-o",
                          trace.string(), "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                          build_file(VORA_PACK_PATH), spec.string(), out.string()},
                         output),
              0)
        << output;
    const std::vector<std::string> calls = lines_of(read_file(trace));
    const std::size_t rename = find_line(calls, 0, {"rename", "\"" + out.string() + "\""});
    // Without a rename the index would equal the number of lines, and a sync found anywhere would
    // satisfy the next check.
    ASSERT_LT(rename, calls.size()) << read_file(trace);
    // The text "sync(" matches both fsync and fdatasync. With no match the result is the number of
    // lines, which is above rename, so the check fails.
    EXPECT_LT(find_line(calls, 0, {"sync(", "<" + folder + "/archive."}), rename)
        << read_file(trace);
    EXPECT_LT(find_line(calls, rename, {"fsync(", "<" + folder + ">"}), calls.size())
        << read_file(trace);
}

// The first run dies at its rename and leaves its temporary behind. The next pack to the same path
// must clear that away and still write its own archive.
TEST_F(Pack, RemovesTheTemporaryThatAKilledRunLeft) {
    ASSERT_TRUE(fs::exists(kStrace)) << "strace comes with scripts/install-deps test-tools";
    write_file(spec, "file a 0755 " + source("a", "program") + "\n");
    // Killed at the rename, with its temporary complete beside the archive.
    RunProgram({kStrace, "-f", "-qq", "-E", kNoLeakCheckUnderTrace, "-o", (src / "trace").string(),
                "-e", "trace=rename,renameat,renameat2", "-e",
                "inject=rename,renameat,renameat2:signal=SIGKILL", build_file(VORA_PACK_PATH),
                spec.string(), out.string()},
               output);
    // Searching backwards from position 0 can match only at the start, so this keeps the names
    // that begin with "archive", a temporary's included.
    auto beside_archive = [&] {
        std::vector<std::string> names;
        for (const std::string& name : folder_names(root)) {
            if (name.rfind("archive", 0) == 0)
                names.push_back(name);
        }
        return names;
    };
    std::vector<std::string> left = beside_archive();
    ASSERT_EQ(left.size(), 1u) << "the temporary";
    EXPECT_NE(left[0], "archive");

    ASSERT_EQ(pack("file a 0755 " + (src / "a").string() + "\n"), 0) << output;
    EXPECT_EQ(beside_archive(), std::vector<std::string>{"archive"});
}
#endif

struct PackedProgram : ArchiveDir {
    // The installer of ten members that the build packs with vora_pack_archive. A cross build
    // cannot run the packer while it builds; there it is packed here from the same members.
    std::string installer() {
#ifdef VORA_TEST_INSTALLER_PATH
        return VORA_TEST_INSTALLER_PATH;
#else
        // The program that lists its own table has to come first: its bytes then open the archive,
        // which is what lets the packed file run.
        std::string spec = "file archive_self_table 0755 " + build_file(VORA_SELF_TABLE_PATH) +
                           "\nfile vora-pack 0755 " + build_file(VORA_PACK_PATH) + "\n";
        write_file(root / "server_data", "HOST: localhost\nPORT: 31010\n");
        spec += "file server_data 0644 " + (root / "server_data").string() + "\n";
        spec += "file README.md 0644 " + build_file(VORA_README_PATH) + "\n";
        // Four members are listed above, so notes 5 to 10 bring the count to the ten that the test
        // expects.
        for (int i = 5; i <= 10; ++i) {
            std::string note = "note" + std::to_string(i) + ".txt";
            write_file(root / note, "note " + std::to_string(i) + "\n");
            spec += "file " + note + " 0640 " + (root / note).string() + "\n";
        }
        write_file(root / "spec", spec);
        std::string packed = (root / "archive_test_installer.exe").string(), output;
        EXPECT_EQ(
            RunProgram({build_file(VORA_PACK_PATH), (root / "spec").string(), packed}, output), 0)
            << output;
        return packed;
#endif
    }
};

// The bare program has no table and ends with status 1. The packed one runs the same code from the
// start of the archive and finds the members behind it.
TEST_F(PackedProgram, FindsItsOwnTableAndRunsWithItsPayload) {
    std::string output;
    EXPECT_EQ(RunProgram({build_file(VORA_SELF_TABLE_PATH)}, output), 1);
    EXPECT_EQ(output, "file is not an archive\n");

    ASSERT_EQ(RunProgram({installer()}, output), 0) << output;
    std::istringstream lines(output);
    const std::map<std::string, unsigned> modes = {{"archive_self_table", 0755},
                                                   {"vora-pack", 0755},
                                                   {"server_data", 0644},
                                                   {"README.md", 0644}};
    std::vector<std::string> names;
    int type;
    std::string name;
    unsigned mode, offset, size;
    // Fields come in the order the program prints them, with only the mode in octal. The loop ends
    // at the digest member or at the first line that does not parse.
    while (lines >> type >> name >> std::oct >> mode >> std::dec >> offset >> size) {
        if (name == ".payload.sha256") {
            EXPECT_EQ(type, 0); // the digests, last
            // A digest for each of the ten members and one for the table, 352 bytes.
            EXPECT_EQ(size, 32u * 11);
            break;
        }
        EXPECT_EQ(type, 2);
        EXPECT_EQ(mode, modes.contains(name) ? modes.at(name) : 0640u) << name;
        names.push_back(name);
        if (names.size() == 1) {
            EXPECT_EQ(offset, 0u);
            EXPECT_EQ(size, fs::file_size(build_file(VORA_SELF_TABLE_PATH)));
        }
    }
    // Must stop the test on a short list, because the checks below index names. The digest member
    // ended the loop before it could be added.
    ASSERT_EQ(names.size(), 10u) << output;
    EXPECT_EQ(names[0], "archive_self_table");
    EXPECT_EQ(names[1], "vora-pack");
    EXPECT_EQ(names[2], "server_data");
    EXPECT_EQ(names[3], "README.md");
}
