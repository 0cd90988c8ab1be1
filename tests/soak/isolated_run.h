// Each session in a fork()ed child of its own: the program's globals are static and never reset,
// so only a fresh process gives them their start values. The parent never runs the program.
#pragma once
#include <sys/types.h>

#include "tests/soak/session.h"

namespace soak {

struct RunningSession {
    pid_t pid = -1;
    int reportFd = -1;  // read end of the child's report pipe
    SessionConfig config;
};

RunningSession StartSession(const SessionConfig &config);
// After waitpid() has reaped the child: its report, or what killed it.
SessionOutcome CollectSession(const RunningSession &session, int waitStatus);

}  // namespace soak
