/*
 * Keeps a chain of signal callbacks and the actions that were in place before the engine's, and
 * installs engineHandler once per signal on a 64 KiB alternate stack. On delivery, engineHandler
 * calls the first callback; each callback may hand over to the next through
 * pulsecrash_signal_handler_forward, and the passThrough entries at the tail fall back to the
 * saved earlier action. A signal that no callback reports as handled is raised again. Registration
 * and reset hold a mutex, while handlers walk the lists between set_reading calls without a lock.
 */
#include "analytics/crashcapture/PulseCrashSignalHandler.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "analytics/crashcapture/PulseCrashAsyncList.h"
#include "analytics/crashcapture/PulseCrashReporterError.h"

namespace {

struct CallbackEntry {
    pulsecrash_signal_handler_callback_func callback = nullptr;
    void* context = nullptr;
};

// One entry per signal the engine took over: alreadyInstalled checks it before installing, and
// passThrough calls the saved action.
struct PreviousAction {
    int signo = 0;
    struct sigaction action {};
};

using CallbackList = pulsecrash_async_list<CallbackEntry>;
using ActionList = pulsecrash_async_list<PreviousAction>;

// Zeroed at load; the lists free their nodes when the program ends.
CallbackList callbacks;
ActionList previousActions;
std::mutex registrationMutex;

// Handlers run here because of SA_ONSTACK, so they still have room when the thread's own stack is
// exhausted.
constexpr size_t kAlternateStackSize = 65536;

// Calls the callback of the node after `current` (the head when null). Runs in a signal handler.
bool callFrom(const CallbackList::node* current, int signo, siginfo_t* info, ucontext_t* uap)
{
    callbacks.set_reading(true);
    const CallbackList::node* node = callbacks.next(current);
    if (node == nullptr) {
        callbacks.set_reading(false);
        return false;
    }
    pulsecrash_signal_handler_next link;
    link.node = node;
    // The link is passed only when another node follows, so the last callback gets null and
    // forwarding from it answers false.
    const bool hasNext = callbacks.next(node) != nullptr;
    const bool handled = node->value.callback(signo, info, uap, node->value.context, hasNext ? &link : nullptr);
    callbacks.set_reading(false);
    return handled;
}

// The handler the engine installs. Runs in a signal handler.
void engineHandler(int signo, siginfo_t* info, void* uap)
{
    // Example: with only passThrough in the chain and a saved SIG_DFL action, callFrom answers
    // false and the signal is raised again.
    if (!callFrom(nullptr, signo, info, static_cast<ucontext_t*>(uap))) raise(signo);
}

// Hands the signal to the handler that was installed before the engine's. Runs in a signal handler.
bool passThrough(int signo, siginfo_t* info, ucontext_t* uap, void*, const pulsecrash_signal_handler_next* next)
{
    // Callbacks after this entry get the first chance; the earlier action is looked up only if
    // none of them handles the signal.
    if (pulsecrash_signal_handler_forward(next, signo, info, uap)) return true;
    previousActions.set_reading(true);
    const ActionList::node* found = previousActions.next(nullptr);
    while (found != nullptr && found->value.signo != signo) found = previousActions.next(found);
    // A saved SIG_DFL, or no saved entry, counts as not handled so engineHandler re-raises;
    // SIG_IGN counts as handled and the signal is dropped.
    bool handled = false;
    if (found != nullptr) {
        const struct sigaction& action = found->value.action;
        if (action.sa_flags & SA_SIGINFO) {
            action.sa_sigaction(signo, info, uap);
            handled = true;
        } else if (action.sa_handler == SIG_IGN) {
            handled = true;
        } else if (action.sa_handler != SIG_DFL) {
            action.sa_handler(signo);
            handled = true;
        }
    }
    previousActions.set_reading(false);
    return handled;
}

bool alreadyInstalled(int signo)
{
    previousActions.set_reading(true);
    bool found = false;
    for (const ActionList::node* node = previousActions.next(nullptr); node != nullptr && !found; node = previousActions.next(node))
        found = node->value.signo == signo;
    previousActions.set_reading(false);
    return found;
}

}  // namespace

// Runs in a signal handler.
bool pulsecrash_signal_handler_forward(const pulsecrash_signal_handler_next* next, int signo, siginfo_t* info, ucontext_t* uap)
{
    if (next == nullptr) return false;
    return callFrom(static_cast<const CallbackList::node*>(next->node), signo, info, uap);
}

PulseCrashSignalHandler::PulseCrashSignalHandler()
{
    // A failed malloc leaves ss_sp null, which registerHandlerWithSignal reports as ENOMEM without
    // calling sigaltstack.
    sigstk_.ss_sp = malloc(kAlternateStackSize);
    sigstk_.ss_size = kAlternateStackSize;
    sigstk_.ss_flags = 0;
}

PulseCrashSignalHandler& PulseCrashSignalHandler::sharedHandler()
{
    static PulseCrashSignalHandler* shared = new PulseCrashSignalHandler();
    return *shared;
}

bool PulseCrashSignalHandler::registerHandlerForSignal(int signo, pulsecrash_signal_handler_callback_func callback, void* context, NSError* error)
{
    // Prepended only after installation succeeds, so the latest registration runs first and the
    // appended passThrough entries stay behind it.
    if (!registerHandlerWithSignal(signo, error)) return false;
    callbacks.prepend(CallbackEntry{callback, context});
    return true;
}

bool PulseCrashSignalHandler::registerHandlerWithSignal(int signo, NSError* error)
{
    std::lock_guard lock(registrationMutex);
    if (sigstk_.ss_sp == nullptr || sigaltstack(&sigstk_, nullptr) != 0) {
        setError(error, pulseCrashReporterPOSIXError(PulseCrashReporterErrorOperatingSystem, "Could not initialize alternative signal stack",
                                                     sigstk_.ss_sp == nullptr ? ENOMEM : errno));
        return false;
    }
    callbacks.append(CallbackEntry{passThrough, nullptr});
    // A second sigaction here would save engineHandler itself as the earlier action, and
    // passThrough would then call back into the engine.
    if (alreadyInstalled(signo)) return true;

    struct sigaction action {};
    action.sa_sigaction = engineHandler;
    sigemptyset(&action.sa_mask);
    // The empty mask still blocks the signal being handled during the handler, because SA_NODEFER
    // is not set.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    PreviousAction previous;
    previous.signo = signo;
    if (sigaction(signo, &action, &previous.action) != 0) {
        setError(error, pulseCrashReporterPOSIXError(PulseCrashReporterErrorOperatingSystem, "Failed to register signal handler", errno));
        return false;
    }
    // Saved only after sigaction succeeds, so passThrough only calls actions that were actually
    // replaced.
    previousActions.append(previous);
    return true;
}

namespace {

// Inside a read, takes each node's successor and then removes the node.
template <class List>
void removeAll(List& list)
{
    list.set_reading(true);
    for (auto* node = list.next(nullptr); node != nullptr;) {
        auto* following = list.next(node);
        list.remove(node);
        node = following;
    }
    list.set_reading(false);
}

}  // namespace

void PulseCrashSignalHandler::resetHandlers()
{
    // Only the lists are emptied; engineHandler stays installed, finds no callback and raises the
    // signal again.
    std::lock_guard lock(registrationMutex);
    removeAll(previousActions);
    removeAll(callbacks);
}

// Runs in a signal handler.
bool pulsecrash_signal_crash_callback(int signo, siginfo_t* info, ucontext_t* uap, void* context, const pulsecrash_signal_handler_next*)
{
    // A fault while writing ends the process.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int monitored : PULSECRASH_MONITORED_SIGNALS) sigaction(monitored, &defaults, nullptr);

    pulsecrash_thread_state state;
    pulsecrash_thread_state_ucontext_init(&state, &uap->uc_mcontext);
    pulsecrash_crash_signal_bsd_info bsd;
    bsd.signo = info->si_signo;
    bsd.code = info->si_code;
    bsd.address = reinterpret_cast<uintptr_t>(info->si_addr);
    pulsecrash_crash_signal_info signal;
    signal.bsd_info = &bsd;

    auto* reporter = static_cast<pulsecrash_reporter_context*>(context);
    // The thread running the handler is reported as crashed, with the registers taken from the
    // signal's machine context.
    const pulsecrash_async_error written = pulsecrash_reporter_write_report_file(reporter, pulsecrash_mach_thread_self(), &state, &signal);
    // The user's callback runs only after a complete write.
    if (written == PULSECRASH_ESUCCESS && reporter->handleSignal != nullptr) reporter->handleSignal(info, uap, reporter->callback_context);
    (void)signo;
    // It does not forward to next, so neither later callbacks nor earlier actions run;
    // engineHandler then raises the signal again under the default action set above.
    return false;
}

void pulsecrash_uncaught_exception_handler(const NSException& exception)
{
    // The exception is stored in the shared writer before abort(), so a report written afterwards
    // on the SIGABRT path can include it.
    pulsecrash_log_writer_set_exception(&pulsecrash_shared_reporter_context()->writer, exception.name(), exception.reason(),
                                        exception.callStackReturnAddresses());
    abort();
}
