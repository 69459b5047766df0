// The password dialog of a desktop session, for the tests against a booted system manager:
// polkit's text agent (pkttyagent) for this process, on a terminal of its own, answers every
// "Password:" it shows with the given password and counts them.
#pragma once

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>

struct PasswordAgent {
    pid_t pid = -1;
    int terminal = -1; // the terminal's controlling side
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<int> prompts{0};
    std::string transcript; // what the agent showed; read it after StopPasswordAgent
};

// Starts the agent and waits until polkit has registered it. False, with the reason in the
// transcript, when it could not be registered.
bool StartPasswordAgent(PasswordAgent& agent, const std::string& password);
void StopPasswordAgent(PasswordAgent& agent);
