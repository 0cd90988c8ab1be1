// A seeded, reproducible session: the whole program (wWinMain) runs on a random simulated desktop
// while random user and system events are played, and every invariant is checked after each one.
#pragma once
#include <cstdint>
#include <string>

namespace soak {

struct SessionConfig {
    uint64_t seed = 1;
    int eventLimit = 200;  // the session plays between 1 and this many events, as the seed decides
    bool verbose = false;  // print every event to stderr as it is played
    bool turnsOneByOne = false;  // each turn of a burst is handled before the next is made: none queue together
    bool rememberPrograms = false;  // the option on at the start, programs remembered, and its menu item chosen too
};

struct SessionOutcome {
    bool passed = false;
    int events = 0;
    int windowsRestored = 0;  // changed windows found back as captured at logoff queries and the exit
    std::string failure;      // what broke, with the seed and the events that led there
    unsigned long long finalState = 0;  // a hash of the windows, the table and the OSD as the ending began;
                                        // 0: a burst of turns met a slow window or a message inside a wait
};

// Runs the session in a fork()ed child, so the program's globals start at zero every time; the
// child's figures and failure come back through a pipe.
SessionOutcome RunSessionIsolated(const SessionConfig &config);

// The command that replays a session with every event printed.
std::string ReplayCommand(const SessionConfig &config);

// Runs the session in this process and writes its outcome to reportFd; for the child only.
void RunSessionHere(const SessionConfig &config, int reportFd);

}  // namespace soak
