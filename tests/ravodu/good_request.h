// A good client's request of a stand-in server, for the tests and benchmarks that load it.
#pragma once

#include "client/server_list.h"

#include <cstddef>

// One request of each common kind in turn: the version for an even i, the run list for an odd
// one. True when it is answered in full, the list holding `jobs` jobs; each wait `wait_seconds`.
bool AnswersAGoodRequest(const ServerEntry& e, int i, size_t jobs, int wait_seconds);
