// For a child that a test forks: it is killed when the test ends, even when the test dies
// without running its destructors (a failed assertion that aborts, a sanitizer report).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace test_support {

// Call in the child right after fork, with the parent's pid taken before it.
inline void DieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)  // the parent was gone already
        _exit(127);
}

}  // namespace test_support
