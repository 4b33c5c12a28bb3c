#include "platform/foundation/SharedLibrary.h"

#include <dlfcn.h>

namespace {

std::string loaderError()
{
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& fileName, std::string* error)
{
    // RTLD_NOW: a library that lacks a function its own dependants need fails here, not in the middle
    // of a call.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = "cannot load " + fileName + ": " + loaderError();
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, fileName));
}

void* SharedLibrary::symbol(const char* name, std::string* error) const
{
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address && error) *error = std::string(name) + " is missing from " + fileName_;
    return address;
}
