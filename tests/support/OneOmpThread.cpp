/*
 * Re-executes the running binary through /proc/self/exe with the same arguments after setting
 * OMP_THREAD_LIMIT to "1". The check at the top stops the restarted process from doing so again.
 */
#include "OneOmpThread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

void ensureOneOmpThread(char** argv)
{
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit && std::strcmp(limit, "1") == 0)
        return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "%s: restart with OMP_THREAD_LIMIT=1 failed: %s\n", argv[0], std::strerror(errno));
    std::exit(2);
}
