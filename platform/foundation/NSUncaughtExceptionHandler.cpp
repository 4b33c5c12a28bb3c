#include "platform/foundation/NSUncaughtExceptionHandler.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <typeinfo>

namespace {

std::atomic<NSUncaughtExceptionHandler*> installedHandler{nullptr};
std::terminate_handler runtimeTerminate = nullptr;
std::once_flag hookOnce;

// The demangled name of the type of the exception being handled; "unknown" when there is none.
std::string currentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
    return name;
}

// The current exception as the platform names it.
NSException describe(const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const NSException& raised) {
        return raised;
    } catch (const std::exception& other) {
        return NSException(currentExceptionTypeName(), other.what());
    } catch (...) {
        return NSException(currentExceptionTypeName(), "");
    }
}

[[noreturn]] void terminateWithHandler()
{
    // The stack is still that of the throw: take it before anything else runs, leaving out this frame.
    void* frames[512];
    const int count = backtrace(frames, 512);
    NSUncaughtExceptionHandler* handler = installedHandler.load();
    const std::exception_ptr exception = std::current_exception();
    if (handler == nullptr || exception == nullptr) {
        if (runtimeTerminate != nullptr) runtimeTerminate();
        std::abort();
    }
    NSException described = describe(exception);
    std::vector<uintptr_t> addresses;
    for (int i = 1; i < count; ++i) addresses.push_back(reinterpret_cast<uintptr_t>(frames[i]));
    described.setCallStackReturnAddresses(std::move(addresses));
    handler(described);
    std::abort();
}

}  // namespace

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler)
{
    std::call_once(hookOnce, [] { runtimeTerminate = std::set_terminate(terminateWithHandler); });
    installedHandler.store(handler);
}

NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler()
{
    return installedHandler.load();
}
