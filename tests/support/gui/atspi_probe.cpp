// What a screen reader learns of a program: reads the accessible objects of the application
// with the given process id over AT-SPI and prints them as one JSON document.
//
//   atspi_probe tree PID    every window of the program with all it holds
//   atspi_probe alert PID   waits for a message box (role "alert"), prints it, presses its
//                           first push button
//   atspi_probe listen PID  listens to every event as a screen reader does, reading what each
//                           event's object is (name, role, states, parent, children) while it
//                           may be going away; prints "listening", then a line per event, until
//                           it is ended
//
// Each object: role, name, description, states, the names of its relations' targets and its
// children (the rows of lists and the items of menus are left out). Exit code 0, else 1 with
// the reason on standard error.
#include <atspi/atspi.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using Json = nlohmann::json;

namespace {

// Takes a string libatspi handed out.
std::string taken(gchar* text) {
    std::string s = text != nullptr ? text : "";
    g_free(text);
    return s;
}

std::string roleOf(AtspiAccessible* a) {
    return taken(atspi_accessible_get_role_name(a, nullptr));
}

// How an object is referred to from another's relation: its role and name.
std::string reference(AtspiAccessible* a) {
    return roleOf(a) + ":" + taken(atspi_accessible_get_name(a, nullptr));
}

Json states(AtspiAccessible* a) {
    Json out = Json::array();
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    GArray* list = set != nullptr ? atspi_state_set_get_states(set) : nullptr;
    for (guint i = 0; list != nullptr && i < list->len; ++i) {
        const auto state = g_array_index(list, AtspiStateType, i);
        GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        GEnumValue* value = g_enum_get_value(names, state);
        out.push_back(value != nullptr ? value->value_nick : "?");
        g_type_class_unref(names);
    }
    if (list != nullptr)
        g_array_free(list, TRUE);
    if (set != nullptr)
        g_object_unref(set);
    return out;
}

Json relations(AtspiAccessible* a) {
    Json out = Json::object();
    GArray* list = atspi_accessible_get_relation_set(a, nullptr);
    for (guint i = 0; list != nullptr && i < list->len; ++i) {
        AtspiRelation* r = g_array_index(list, AtspiRelation*, i);
        GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_RELATION_TYPE));
        GEnumValue* value = g_enum_get_value(names, atspi_relation_get_relation_type(r));
        const std::string type = value != nullptr ? value->value_nick : "?";
        g_type_class_unref(names);
        for (gint t = 0; t < atspi_relation_get_n_targets(r); ++t) {
            AtspiAccessible* target = atspi_relation_get_target(r, t);
            out[type].push_back(reference(target));
            g_object_unref(target);
        }
        g_object_unref(r);
    }
    if (list != nullptr)
        g_array_free(list, TRUE);
    return out;
}

bool leaf(const std::string& role) {
    return role == "table" || role == "tree table" || role == "list" || role == "menu" ||
           role == "table cell";
}

Json describe(AtspiAccessible* a) {
    Json node;
    node["role"] = roleOf(a);
    node["name"] = taken(atspi_accessible_get_name(a, nullptr));
    node["description"] = taken(atspi_accessible_get_description(a, nullptr));
    node["states"] = states(a);
    node["relations"] = relations(a);
    node["children"] = Json::array();
    if (leaf(node["role"]))
        return node;
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        if (child == nullptr)
            continue;
        node["children"].push_back(describe(child));
        g_object_unref(child);
    }
    return node;
}

// The application of that process on the desktop, or null.
AtspiAccessible* application(guint pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n && found == nullptr; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app != nullptr && atspi_accessible_get_process_id(app, nullptr) == pid)
            found = app;
        else if (app != nullptr)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// The application's first showing window of that role, or null.
AtspiAccessible* shownWindow(AtspiAccessible* app, const std::string& role) {
    const gint n = atspi_accessible_get_child_count(app, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* w = atspi_accessible_get_child_at_index(app, i, nullptr);
        if (w == nullptr)
            continue;
        AtspiStateSet* set = atspi_accessible_get_state_set(w);
        const bool showing = atspi_state_set_contains(set, ATSPI_STATE_SHOWING);
        g_object_unref(set);
        if (showing && roleOf(w) == role)
            return w;
        g_object_unref(w);
    }
    return nullptr;
}

// The first push button inside a, depth first, or null.
AtspiAccessible* firstButton(AtspiAccessible* a) {
    if (roleOf(a) == "push button")
        return static_cast<AtspiAccessible*>(g_object_ref(a));
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
        AtspiAccessible* found = child != nullptr ? firstButton(child) : nullptr;
        if (child != nullptr)
            g_object_unref(child);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Polls until found() gives an object; the program answers between polls. 20 s at most.
template <class Find> AtspiAccessible* waitFor(Find found) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (AtspiAccessible* a = found())
            return a;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

int fail(const char* why) {
    std::fprintf(stderr, "atspi_probe: %s\n", why);
    return 1;
}

int printTree(AtspiAccessible* app) {
    std::puts(describe(app).dump(1).c_str());
    return 0;
}

int answerAlert(AtspiAccessible* app) {
    AtspiAccessible* box = waitFor([&] { return shownWindow(app, "alert"); });
    if (box == nullptr)
        return fail("no message box showed");
    std::puts(describe(box).dump(1).c_str());
    std::fflush(stdout);
    AtspiAccessible* button = firstButton(box);
    const bool pressed =
        button != nullptr && atspi_action_do_action(ATSPI_ACTION(button), 0, nullptr);
    if (button != nullptr)
        g_object_unref(button);
    g_object_unref(box);
    return pressed ? 0 : fail("the box has no button to press");
}

// Reads of the event's object what a screen reader reads to announce it.
void readLikeAScreenReader(AtspiEvent* event, void*) {
    AtspiAccessible* a = event->source;
    std::string name;
    if (a != nullptr) {
        name = taken(atspi_accessible_get_name(a, nullptr));
        taken(atspi_accessible_get_role_name(a, nullptr));
        if (AtspiStateSet* states = atspi_accessible_get_state_set(a))
            g_object_unref(states);
        if (AtspiAccessible* parent = atspi_accessible_get_parent(a, nullptr)) {
            taken(atspi_accessible_get_name(parent, nullptr));
            g_object_unref(parent);
        }
        const gint n = atspi_accessible_get_child_count(a, nullptr);
        for (gint i = 0; i < n && i < 50; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr)) {
                taken(atspi_accessible_get_name(child, nullptr));
                g_object_unref(child);
            }
    }
    std::printf("event %s %s\n", event->type, name.c_str());
    std::fflush(stdout);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

int listen() {
    AtspiEventListener* listener =
        atspi_event_listener_new(readLikeAScreenReader, nullptr, nullptr);
    for (const char* kind : {"object:", "window:", "focus:"})
        if (!atspi_event_listener_register(listener, kind, nullptr))
            return fail("cannot listen to events");
    std::puts("listening");
    std::fflush(stdout);
    atspi_event_main();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return fail("usage: atspi_probe tree|alert|listen PID");
    if (atspi_init() < 0)
        return fail("no accessibility bus");
    const std::string mode = argv[1];
    const auto pid = static_cast<guint>(std::strtoul(argv[2], nullptr, 10));
    AtspiAccessible* app = waitFor([&] { return application(pid); });
    if (app == nullptr)
        return fail("the program is not on the accessibility bus");
    const int rc = mode == "tree"     ? printTree(app)
                   : mode == "alert"  ? answerAlert(app)
                   : mode == "listen" ? listen()
                                      : 2;
    g_object_unref(app);
    return rc;
}
