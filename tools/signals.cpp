// The signal thread.
#include "signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "output.h"

namespace tool {

void HandleSignals() {
    // Static, so the detached thread's captureless lambda can reach it after this call returns.
    static sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([] {
        int sig = 0;
        // sigwait returns 0 once a signal arrives; any error just waits again.
        while (sigwait(&set, &sig) != 0) {
        }
        RemoveTemporariesAndExit(128 + sig);
    }).detach();
}

void ExitOnBrokenPipe() { RemoveTemporariesAndExit(128 + SIGPIPE); }

}  // namespace tool
