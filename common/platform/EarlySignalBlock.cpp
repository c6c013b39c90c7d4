// Linked into the senders' executables only (an object, not a library
// member): blocks the stop and reload signals before anything of the
// program runs, static constructors included. A service manager may send a
// reload the moment the process exists; it then waits, pending, for the
// SignalWaiter that main makes, instead of ending the process.
#include <signal.h>

namespace {

void BlockServiceSignals(int, char**, char**) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
}

// Run by the dynamic loader before every constructor.
[[gnu::used, gnu::section(".preinit_array")]] void (*const kBlockServiceSignals)(int, char**,
                                                                                 char**) =
    BlockServiceSignals;

}  // namespace
