// The bounds of one request's exchange with a license server, shared by every face (the
// window, voralic and the exporter). Each lies far above what a real server sends, so only a
// broken or hostile server meets one; past a bound the exchange ends with its own message.
#pragma once

#include <cstddef>

// A whole exchange, from the request's sending to the reply's last message, whatever the waits
// for each part of it (connection.h): a server that sends a byte now and then cannot hold the
// caller longer. A site's 100,000 running jobs are 8.2 MB, which take 30 s below 2.2 Mbit/s.
constexpr int kExchangeDeadlineMs = 30000;

// The window's start-up: the probe of the known servers and the first page's server
// information together, connections included, so the window appears within this time.
constexpr int kStartupBudgetMs = 15000;

// The overview of many servers: every server's version, license summary and vendor list, all
// asked together, connections included, so the overview is whole within this time.
constexpr int kOverviewBudgetMs = 15000;

// One reply: its bytes (length prefixes included) and its messages. 500,000 job records are
// 41 MB; 100,000 full vendor lines 52 MB.
constexpr size_t kMaxReplyBytes = size_t{64} << 20;
constexpr size_t kMaxReplyMessages = 2000000;

// The records one reply may hold: jobs of one list (twice the largest site's: the exporter keeps
// a list of that many within its 256 MB), and the text lines of server information, license
// summary and vendor list (real servers send tens to thousands).
constexpr size_t kMaxListJobs = 200000;
constexpr size_t kMaxReplyLines = 100000;

// The lines the overview keeps of all its servers' license summaries and vendor lists together,
// so that many servers sending their most cannot add up to gigabytes: each list gets an even
// share, never less than the floor (more than a real server's list) nor more than one reply's.
constexpr size_t kOverviewLines = 200000;
constexpr size_t kOverviewListLinesFloor = 1000;
