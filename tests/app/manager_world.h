// The license manager as the GUI tests see it: stand-in servers started before the main form
// is built, the menus' environment pointing at them.
#pragma once

#include "fake_peer.h"
#include "ravodu_process.h"

#include <string>

struct ManagerWorld {
    RefusingPort refusing; // the default port: "localhost" answers nobody at start
    RavoduProcess chosen;  // named by VORA_LICENSE_SERVER, so chosen at start
    RavoduProcess member;  // the "SERVER 2" of the chosen server's information; no jobs
    RavoduProcess silent;  // no information lines
    std::string text(const RavoduProcess& server) const;
};

ManagerWorld& World();

// The job-end key both sides use.
inline constexpr const char* kTestJobEndKey = "00112233445566778899aabbccddeeff";

#include "builder/simple_widget.h"
#include "tests/support/gui/gui_harness.h"

#include <functional>
#include <vector>

// The shown texts of a list's items.
std::vector<std::string> Shown(const SimpleWidget* list);
// The boxes shown while `action` ran, as "TITLE: line\nline".
std::vector<std::string> BoxesDuring(const std::function<void()>& action);
// Chooses "Specify a Server" in the current page's menu and types `text`.
void SpecifyServer(const std::string& text);
// Back to page 1 with the chosen server in both menus and empty server texts.
void ResetServerChoice();
// Moves the notebook to `page` as the user would, through the toolkit's notebook.
void TurnToPage(int page);
// Selects item n of a list as a click would, with the list's selection handler.
void ClickItem(SimpleWidget* list, int n);
// Chooses item n of an option menu as the user would.
void ChooseItem(SimpleWidget* menu, int n);
// False when the builder's named values or message boxes do not work; the tests that need them
// then fail at once with that reason rather than somewhere further on.
bool BuilderValuesAndBoxesLive();
#define ASSERT_BUILDER_LIVE()                                                                      \
    ASSERT_TRUE(BuilderValuesAndBoxesLive()) << "named values or message boxes do not work"
