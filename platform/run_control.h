// What a long-running program (the stand-in server, the exporter) is given by whatever starts
// and stops it: systemd, the Windows service control manager, or a console.
#pragma once

struct RunControl {
    int stop_fd = -1;          // becomes readable (for platform_poll) when the program is to stop
    void (*ready)() = nullptr; // the program serves
    void (*stopping)() = nullptr; // the program has begun to stop
    bool service = false;         // Windows: the service control manager started it
};
