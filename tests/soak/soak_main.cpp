// The soak: many seeded sessions, several at a time, each in a child process of its own.
//   halvane_soak [--sessions N] [--first-seed S] [--events L] [--jobs J] [--remember 1]
//   halvane_soak --replay SEED [--events L] [--one-by-one 1]     one session, every event printed
// Each seed runs twice: with the turns of a burst queued together and with them one by one; both
// must pass and end in the same state. Ends with "sessions: N, events: N, windows restored: N,
// failures: N"; each failing seed is printed with what broke and the command that replays it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/soak/isolated_run.h"

namespace {

struct Options {
    long sessions = 10000;
    unsigned long long firstSeed = 1;
    int events = 200;
    long jobs = 0;  // 0: one per core
    bool replay = false;
    bool oneByOne = false;  // the replay's turns one by one
    bool remember = false;  // the memory of programs on
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: halvane_soak [--sessions N] [--first-seed S] [--events L] [--jobs J] [--remember 1]\n"
                         "       halvane_soak --replay SEED [--events L] [--one-by-one 1]\n");
    std::exit(2);
}

Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (i + 1 >= argc) Usage();
        const char *value = argv[++i];
        if (flag == "--sessions") o.sessions = std::atol(value);
        else if (flag == "--first-seed") o.firstSeed = std::strtoull(value, nullptr, 10);
        else if (flag == "--events") o.events = std::atoi(value);
        else if (flag == "--jobs") o.jobs = std::atol(value);
        else if (flag == "--replay") o.replay = true, o.firstSeed = std::strtoull(value, nullptr, 10), o.sessions = 1;
        else if (flag == "--one-by-one") o.oneByOne = std::atoi(value) != 0;
        else if (flag == "--remember") o.remember = std::atoi(value) != 0;
        else Usage();
    }
    if (o.sessions < 1 || o.events < 1) Usage();
    if (o.jobs < 1) o.jobs = sysconf(_SC_NPROCESSORS_ONLN) > 0 ? sysconf(_SC_NPROCESSORS_ONLN) : 1;
    if (o.replay) o.jobs = 1;
    return o;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options = Parse(argc, argv);
    std::map<pid_t, soak::RunningSession> running;
    std::map<unsigned long long, soak::SessionOutcome> firstOfPair;  // by seed, until the other run ends
    long runs = options.replay ? 1 : 2 * options.sessions;
    long started = 0, finished = 0, failures = 0, compared = 0;
    long long events = 0, restored = 0;
    while (finished < runs) {
        while (started < runs && static_cast<long>(running.size()) < options.jobs) {
            soak::SessionConfig config;
            long run = started++;
            config.seed = options.firstSeed + static_cast<unsigned long long>(options.replay ? 0 : run / 2);
            config.turnsOneByOne = options.replay ? options.oneByOne : run % 2 == 1;
            config.eventLimit = options.events;
            config.verbose = options.replay;
            config.rememberPrograms = options.remember;
            soak::RunningSession session = soak::StartSession(config);
            running[session.pid] = session;
        }
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            std::perror("waitpid");
            return 2;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        soak::RunningSession session = it->second;
        soak::SessionOutcome outcome = soak::CollectSession(session, status);
        running.erase(it);
        ++finished;
        events += outcome.events;
        restored += outcome.windowsRestored;
        if (!outcome.passed) {
            ++failures;
            std::printf("FAILED %s", outcome.failure.c_str());
            std::fflush(stdout);
        }
        if (options.replay || !outcome.passed) continue;
        unsigned long long seed = session.config.seed;
        auto pair = firstOfPair.find(seed);
        if (pair == firstOfPair.end()) {
            firstOfPair[seed] = outcome;
            continue;
        }
        if (outcome.finalState != 0 && pair->second.finalState != 0) ++compared;
        if (pair->second.finalState != outcome.finalState) {
            ++failures;
            std::printf("FAILED seed %llu: turns queued together end otherwise than turns one by one\n"
                        "  replay: tools/soak.sh --replay %llu --events %d%s (and with --one-by-one 1)\n",
                        seed, seed, options.events, options.remember ? " --remember 1" : "");
            std::fflush(stdout);
        }
        firstOfPair.erase(pair);
    }
    if (!options.replay)
        std::printf("seeds whose end was compared, turns queued together and one by one: %ld of %ld\n", compared,
                    options.sessions);
    std::printf("sessions: %ld, events: %lld, windows restored: %lld, failures: %ld\n", finished, events, restored,
                failures);
    return failures == 0 ? 0 : 1;
}
