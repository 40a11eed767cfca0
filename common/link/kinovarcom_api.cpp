/*
 * Resolves the functions of a shared library at run time and forwards calls to them through a
 * table of pointers. Each forwarding method runs load() first, which takes the mutex and hands
 * over to loadLocked(); that does its work once and afterwards repeats the remembered outcome. The
 * table, the path and the loaded flag are set together only when every function was found, so a
 * true result means fn_ is complete.
 */
#include "common/link/kinovarcom_api.h"

#include <dlfcn.h>
#include <link.h>

#include "kinovarcom/kinovarcom.h"

namespace kinovar {

// Signatures come from the library's header; decltype does not evaluate its operand, so no
// link-time reference to the functions arises.
struct KinovarComApi::Functions {
    decltype(&fnKinovarComGetNumDevices) getNumDevices = nullptr;
    decltype(&fnKinovarComGetProductString) getProductString = nullptr;
    decltype(&fnKinovarComSetTimeouts) setTimeouts = nullptr;
    decltype(&fnKinovarComOpen) open = nullptr;
    decltype(&fnKinovarComClose) close = nullptr;
    decltype(&fnKinovarComSendRecv) sendRecv = nullptr;
    decltype(&fnKinovarComFlush) flush = nullptr;
};

KinovarComApi& KinovarComApi::instance()
{
    static KinovarComApi api("libKinovarCom.so");
    return api;
}

KinovarComApi::KinovarComApi(std::string libraryName) : libraryName_(std::move(libraryName)) {}

KinovarComApi::~KinovarComApi()
{
    // The library stays mapped: other code may still hold its handles, and
    // unloading at exit gains nothing.
    delete fn_;
}

bool KinovarComApi::load()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

bool KinovarComApi::isLoaded()
{
    // Asking also triggers the first load attempt, so this can block in the dynamic linker.
    return load();
}

std::string KinovarComApi::loadError()
{
    std::lock_guard lock(mutex_);
    return error_;
}

std::string KinovarComApi::loadedPath()
{
    std::lock_guard lock(mutex_);
    return path_;
}

namespace {
template <typename F>
bool bind(void* lib, const char* name, F& target, std::string& missing)
{
    target = reinterpret_cast<F>(dlsym(lib, name));
    if (!target) {
        if (!missing.empty())
            missing += ", ";
        missing += name;
        return false;
    }
    return true;
}
}  // namespace

bool KinovarComApi::loadLocked()
{
    if (tried_)
        return loaded_;
    // Set before the attempt, so the failure paths below leave it set and later calls return false
    // at once.
    tried_ = true;
    // Clears an older error, so the text read after a failed dlopen belongs to that call.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of in a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving references in libraries loaded afterwards.
    void* lib = dlopen(libraryName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error_ = "The USB library " + libraryName_ + " could not be loaded, so no USB device can be used.";
        if (why && *why)
            error_ += std::string("\n") + why;
        return false;
    }
    auto* fn = new Functions;
    std::string missing;
    bool ok = true;
    // &= does not short-circuit, so every name is tried and the message can list all that are
    // missing.
    ok &= bind(lib, "fnKinovarComGetNumDevices", fn->getNumDevices, missing);
    ok &= bind(lib, "fnKinovarComGetProductString", fn->getProductString, missing);
    ok &= bind(lib, "fnKinovarComSetTimeouts", fn->setTimeouts, missing);
    ok &= bind(lib, "fnKinovarComOpen", fn->open, missing);
    ok &= bind(lib, "fnKinovarComClose", fn->close, missing);
    ok &= bind(lib, "fnKinovarComSendRecv", fn->sendRecv, missing);
    ok &= bind(lib, "fnKinovarComFlush", fn->flush, missing);
    std::string where = libraryName_;
    struct link_map* map = nullptr;
    // The name is copied into a string now, because the dlclose below may free the link map.
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        where = map->l_name;
    if (!ok) {
        delete fn;
        dlclose(lib);
        error_ = "The USB library " + where + " lacks the function(s) " + missing +
                 ", so no USB device can be used.";
        return false;
    }
    handle_ = lib;
    fn_ = fn;
    path_ = where;
    loaded_ = true;
    return true;
}

int32_t KinovarComApi::getNumDevices(int32_t& count)
{
    if (!load())
        return 0;
    // fn_ is not replaced once load() has returned true, so the call runs outside the mutex.
    return fn_->getNumDevices(&count);
}

int32_t KinovarComApi::getProductString(int32_t index, unsigned char* buffer257, int32_t option)
{
    if (!load())
        return 0;
    return fn_->getProductString(index, buffer257, option);
}

int32_t KinovarComApi::setTimeouts(int32_t readTimeoutMs, int32_t writeTimeoutMs)
{
    if (!load())
        return 0;
    return fn_->setTimeouts(readTimeoutMs, writeTimeoutMs);
}

int32_t KinovarComApi::open(int32_t index, int32_t& handle)
{
    if (!load())
        return 0;
    return fn_->open(index, &handle);
}

int32_t KinovarComApi::close(int32_t handle)
{
    if (!load())
        return 0;
    return fn_->close(handle);
}

int32_t KinovarComApi::sendRecv(int32_t handle, const unsigned char* out, int32_t writeLength,
                                int32_t readLength, unsigned char* in)
{
    if (!load())
        return 0;
    return fn_->sendRecv(handle, out, writeLength, readLength, in);
}

int32_t KinovarComApi::flush(int32_t handle)
{
    if (!load())
        return 0;
    return fn_->flush(handle);
}

}  // namespace kinovar
