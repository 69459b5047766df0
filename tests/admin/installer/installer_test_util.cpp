/*
 * Builds archives by running the packer, opens them into an installer state, and stands in for the
 * dialogs and the desktop opener. InstallerDir puts a fake xdg-open first on PATH, which appends a
 * line to a record file in the test's folder. The recorded dialogs count finished extractions, and
 * WaitForOpened polls the record file until it holds at least that many lines. Teardown waits the
 * same way before it restores the environment and deletes the folder.
 */
#include "installer_test_util.h"

#include "archive/archive_table.h"
#include "platform/run_program.h"
#include "temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

bool PackArchive(const std::vector<PackMember>& members, const fs::path& archive) {
    fs::path spec = archive.string() + ".pack";
    {
        // The inner scope closes the stream, so the spec is fully written before the packer runs.
        std::ofstream out(spec);
        for (const PackMember& m : members) {
            out << m.type << ' ' << m.name << ' ' << m.mode;
            if (m.type != "dir")
                out << ' ' << m.source.string();
            out << '\n';
        }
    }
    ProgramRun run;
    run.argv = {VORA_PACK_PATH, spec.string(), archive.string()};
    run.out = run.err = ProgramSink::Inherit;
    return platform_run_program(run).exit_status == 0;
}

unsigned FileMode(const fs::path& path) {
    struct stat st;
    // lstat describes a link itself, not its target. The mask keeps permission, set-id and sticky
    // bits, so 0104755 gives 04755; ~0u has bits outside the mask and cannot equal a real mode.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

bool OpenInstaller::Open(const fs::path& archive) {
    table.reset(archive_read_table(archive.c_str()));
    file = fopen(archive.c_str(), "rb");
    // The state gets raw handles that this object owns, so it must not be used after the
    // destructor closes the file.
    state.table = table.get();
    state.archive = file;
    state.display = ArchiveDisplayItems(table.get());
    return table && file;
}

OpenInstaller::~OpenInstaller() {
    if (file)
        fclose(file);
}

bool operator==(const PageMessage& a, const PageMessage& b) {
    return a.title == b.title && a.lines == b.lines;
}

void PrintTo(const PageMessage& m, std::ostream* os) {
    *os << m.title;
    for (const std::string& line : m.lines)
        *os << " / " << line;
}

PageDialogs RecordedDialogs::dialogs() {
    PageDialogs d;
    d.message = [this](const PageMessage& m) {
        messages.push_back(m);
        // Only these two titles raise the count, and WaitForOpened then expects one more opener
        // line for each.
        if (m.title == "RAVODU ARCHIVE EXTRACTION SUCCESSFUL" ||
            m.title == "RAVODU ARCHIVE EXTRACTION WITH ERRORS!")
            ++extractions_finished;
    };
    d.busy = [this](bool on) { busy.push_back(on); };
    return d;
}

std::vector<std::string> RecordedDialogs::Titles() const {
    std::vector<std::string> titles;
    for (const PageMessage& m : messages)
        titles.push_back(m.title);
    return titles;
}

void InstallerDir::SetUp() {
    root = MakeTempFolder("vora-installer");
    saved_cwd = fs::current_path();
    fs::create_directories(root / "bin");
    fs::path opener = root / "bin" / "xdg-open";
    // One short write a line, so a reader never sees half of one.
    WriteFile(opener, "#!/bin/sh\nprintf '%s %s\\n' \"$PWD\" \"$*\" >> '" +
                          opened_record().string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", ((root / "bin").string() + ":" + saved_path).c_str(), 1);
}

void InstallerDir::TearDown() {
    if (root.empty())
        return;
    WaitForOpened();
    // Leaves the folder before deleting it, in case the test made it the current directory.
    fs::current_path(saved_cwd);
    setenv("PATH", saved_path.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string InstallerDir::WaitForOpened() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::string text = ReadFile(opened_record());
        std::vector<std::string> lines;
        std::istringstream in(text);
        // getline reaches end of file only on a line without its newline, so an unfinished last
        // line is not counted.
        for (std::string line; std::getline(in, line);)
            if (!in.eof())
                lines.push_back(line);
        // With two finished extractions and one line it keeps polling; with none finished it
        // returns at once.
        if (static_cast<int>(lines.size()) >= recorded.extractions_finished)
            return lines.empty() ? "" : lines.back();
        if (std::chrono::steady_clock::now() > deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
