// Filling a realized scrolled list with 10,000 lines the way the pages do (ClearItems, then
// InsertItem at the end once per line) against wxListBox's own bulk insertion of the same
// lines into the same list (wxStrings made from the UTF-8 lines, Clear, one Append), for single
// and multiple selection lists, in turns. Each side is timed until the toolkit has nothing left
// to do (queued calls and idle work included) and the X server has carried out every request,
// so the display's share of the work counts. Prints the medians and the ratio builder / bulk of
// the wall-clock time to idle (goal: at most 1.2), and for information the processor time of
// this process and the bulk insertion of strings converted beforehand.
#include "builder/form_builder.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "qzapi_wx/src/wxapi.h"
#include "temp_folder.h"

#include <wx/listbox.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

// Xlib's round trip, declared here: its header's macros clash with the toolkit's names.
extern "C" int XSync(_XDisplay* display, int discard);

namespace {

constexpr int kLines = 10000;
constexpr int kRounds = 11;
constexpr double kGoal = 1.2;

using Clock = std::chrono::steady_clock;

std::vector<std::string> jobLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back("   " + std::to_string(4000 + i) + "@workstation" + std::to_string(i % 97) +
                        "  user" + std::to_string(i % 31) +
                        "  cad_suite  1 license since 09:" + std::to_string(10 + i % 50));
    return lines;
}

// Runs the toolkit until nothing is pending: GTK's events, wx's queued calls and idle work;
// then waits until the X server has handled every request sent so far, and once more for what
// that brought in.
void settle(wxWindow* top) {
    for (int pass = 0; pass < 2; ++pass) {
        for (bool more = true; more;) {
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            more = wxTheApp->ProcessIdle() || wxTheApp->HasPendingEvents();
        }
        top->Update();
        if (_XDisplay* x = wxGetX11Display())
            XSync(x, 0);
    }
}

// Seconds of wall-clock time and of this process's processor time.
struct Took {
    double wall = 0, cpu = 0;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Fill> Took timeOf(wxWindow* top, Fill fill) {
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    fill();
    settle(top);
    return {std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
}

Took median(std::vector<Took> v) {
    Took m;
    std::sort(v.begin(), v.end(), [](Took a, Took b) { return a.wall < b.wall; });
    m.wall = v[v.size() / 2].wall;
    std::sort(v.begin(), v.end(), [](Took a, Took b) { return a.cpu < b.cpu; });
    m.cpu = v[v.size() / 2].cpu;
    return m;
}

class BenchApp : public qzwxApp {
  public:
    qzHandle BuildMainForm(qzHandle parent) override {
        return qzCreateFrame(parent, "bench_list_fill", 1000, 800);
    }
};

// A builder list and its wx list box, which the reference fills too.
struct Pair {
    SimpleWidget* built = nullptr;
    wxListBox* ours = nullptr;
};

std::vector<Pair> makeLists(qzHandle frame) {
    SimpleSetMeasuring(SimpleToolkitMeasuring());
    qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
    BeginSimpleWidgets(qzCreateForm(frame, "form", &fill));
    BeginSimpleTable("t", 1);
    std::vector<Pair> pairs(2);
    pairs[0].built = SimpleScrolledList("single", nullptr, 60, 15, nullptr, 0);
    pairs[1].built = SimpleScrolledMultiList("multiple", nullptr, 60, 15, nullptr, 0);
    EndSimpleTable();
    FitSimpleWidgets();
    EndSimpleWidgets();
    qzManage(frame);
    for (Pair& p : pairs)
        p.ours = dynamic_cast<qzwxProxyWidget*>(p.built->native->window)->list;
    return pairs;
}

bool holdsLines(const wxListBox* box, const std::vector<std::string>& lines) {
    if (box->GetCount() != lines.size())
        return false;
    for (unsigned i = 0; i < box->GetCount(); i += 997)
        if (box->GetString(i).utf8_string() != lines[i])
            return false;
    return box->GetString(box->GetCount() - 1).utf8_string() == lines.back();
}

bool measure(const char* kind, const Pair& p, const std::vector<std::string>& lines,
             wxWindow* top) {
    wxArrayString strings;
    for (const std::string& s : lines)
        strings.push_back(wxString::FromUTF8(s));
    std::vector<Took> builder, bulk, converted;
    for (int r = 0; r < kRounds; ++r) {
        builder.push_back(timeOf(top, [&] {
            p.built->ClearItems(p.built);
            for (const std::string& s : lines)
                p.built->InsertItem(p.built, -1, s.c_str());
        }));
        if (!holdsLines(p.ours, lines))
            break;
        bulk.push_back(timeOf(top, [&] {
            std::vector<wxString> items;
            items.reserve(lines.size());
            for (const std::string& s : lines)
                items.emplace_back(s.c_str(), wxConvUTF8);
            p.ours->Clear();
            p.ours->Append(static_cast<unsigned>(items.size()), items.data());
        }));
        if (!holdsLines(p.ours, lines))
            break;
        converted.push_back(timeOf(top, [&] {
            p.ours->Clear();
            p.ours->Append(strings);
        }));
        if (!holdsLines(p.ours, lines))
            break;
    }
    if (converted.size() != static_cast<size_t>(kRounds)) {
        std::fprintf(stderr, "bench_list_fill: the list does not hold the lines\n");
        return false;
    }
    const Took a = median(builder), b = median(bulk), c = median(converted);
    std::printf("%s selection, medians of %d (wall-clock, processor): builder ClearItems + "
                "%d InsertItem %.1f ms, %.1f ms; wxListBox Clear + Append %.1f ms, %.1f ms; "
                "with strings converted beforehand %.1f ms, %.1f ms (processor ratio builder/bulk "
                "%.2f)\n",
                kind, kRounds, kLines, a.wall * 1e3, a.cpu * 1e3, b.wall * 1e3, b.cpu * 1e3,
                c.wall * 1e3, c.cpu * 1e3, a.cpu / b.cpu);
    // Wall-clock time to idle: the user waits for the display too, whose work is not in this
    // process's processor time. Medians of turns taken side by side absorb the machine's load.
    const double ratio = a.wall / b.wall;
    std::printf("list filling (%s selection) builder/bulk: %.2f (goal <= %.1f): %s\n", kind, ratio,
                kGoal, ratio <= kGoal ? "met" : "NOT MET");
    return true;
}

int run() {
    qzHandle frame = qzGetApp()->mainWidget;
    std::vector<Pair> pairs = makeLists(frame);
    settle(frame->window);
    const std::vector<std::string> lines = jobLines();
    const bool ok = measure("single", pairs[0], lines, frame->window) &&
                    measure("multiple", pairs[1], lines, frame->window);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // A private HOME: the toolkit keeps its settings there.
    namespace fs = std::filesystem;
    std::string home;
    try {
        home = MakeTempFolder("bench_list_fill").string();
    } catch (const std::exception&) {
        return 2;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    wxApp::SetInstance(new BenchApp);
    int status = 2;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_list_fill: no display (run it under xvfb-run -a)\n");
    } else {
        if (wxTheApp->CallOnInit())
            status = run();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    fs::remove_all(home);
    return status;
}
