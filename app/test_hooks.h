// What the pages' in-process tests (tests/app) replace in the program, and nothing else does.
// Left as the program leaves them, they cost one call through a pointer and one test of an
// empty optional.
#pragma once

#include "admin/request/license_request.h"

#include <optional>

// What entering the service page runs: the service status. Tests count the calls.
extern void (*ServiceStatusRefresh)();

// Where GENERATE finds RAVODU.EXE and works; nothing means this program's own places. Tests
// point it at an installation of their own.
void SetRequestPlaces(std::optional<RequestPlaces> places);

// The places GENERATE uses: those set, else the program's own.
RequestPlaces CurrentRequestPlaces();
