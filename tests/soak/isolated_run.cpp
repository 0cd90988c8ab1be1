/*
 * Runs each soak session in a forked child and turns its report and wait status into one outcome.
 * StartSession returns while the child is still running; the caller must waitpid() for it, then
 * call CollectSession once, which reads the pipe to its end and closes it. RunSessionIsolated does
 * all three in turn. As nothing is read before the child has ended, a report must fit in the
 * pipe's buffer, or the child would block in write().
 */
#include "tests/soak/isolated_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace soak {

namespace {

const unsigned kWatchdogSeconds = 120;  // a session takes milliseconds; this only ends a hung one

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Fewer than four numbers leave the outcome not passed with an empty failure, which CollectSession
// takes as no report. "1 37 5 0" and a newline give a pass, 37 events and 5 windows restored.
SessionOutcome ParseReport(const std::string &report)
{
    SessionOutcome outcome;
    int passed = 0;
    if (std::sscanf(report.c_str(), "%d %d %d %llu", &passed, &outcome.events, &outcome.windowsRestored,
                    &outcome.finalState) != 4)
        return outcome;
    outcome.passed = passed == 1;
    size_t newline = report.find('\n');
    if (newline != std::string::npos) outcome.failure = report.substr(newline + 1);
    return outcome;
}

}  // namespace

RunningSession StartSession(const SessionConfig &config)
{
    RunningSession session;
    session.config = config;
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    session.pid = fork();
    if (session.pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (session.pid == 0) {
        close(fds[0]);
        // SIGALRM kills a hung child by default, so CollectSession reports it like a crash.
        alarm(kWatchdogSeconds);
        RunSessionHere(config, fds[1]);
        _exit(0);  // no atexit handlers, no test framework teardown: the parent owns those
    }
    // While the parent held a write end, ReadAll would never see the end of the pipe.
    close(fds[1]);
    session.reportFd = fds[0];
    return session;
}

SessionOutcome CollectSession(const RunningSession &session, int waitStatus)
{
    SessionOutcome outcome = ParseReport(ReadAll(session.reportFd));
    close(session.reportFd);
    std::string seed = "seed " + std::to_string(session.config.seed);
    std::string replay = "\n  replay: " + ReplayCommand(session.config) + "\n";
    // Tested first: a death by signal overrides even a report that says passed.
    if (WIFSIGNALED(waitStatus)) {
        outcome.passed = false;
        int signal = WTERMSIG(waitStatus);
        outcome.failure = seed + ": the session died of signal " + std::to_string(signal) + " (" +
                          strsignal(signal) + ")" + replay;
    } else if (outcome.failure.empty() && (!outcome.passed || WEXITSTATUS(waitStatus) != 0)) {
        // A failure the child described itself is kept as it stands, although that child exits
        // with 1.
        outcome.passed = false;
        outcome.failure = seed + ": the session ended with status " + std::to_string(WEXITSTATUS(waitStatus)) +
                          " and no report" + replay;
    }
    return outcome;
}

SessionOutcome RunSessionIsolated(const SessionConfig &config)
{
    RunningSession session = StartSession(config);
    int status = 0;
    waitpid(session.pid, &status, 0);
    return CollectSession(session, status);
}

}  // namespace soak
