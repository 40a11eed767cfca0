#pragma once
// The programs' one loader of the USB layer KinovarCom. The library is
// loaded by name ("libKinovarCom.so") at the first call of any of its
// functions, so the search path decides which build runs: LD_LIBRARY_PATH
// first, then the program's RUNPATH (the application folder for the GUIs and
// for the tools in EXE/).
//
// When the library cannot be loaded, or lacks one of the seven functions,
// every call returns 0 (failure) without touching its arguments, and
// loadError() holds a message for the operator. Nothing here ends the
// program.
#include <cstdint>
#include <mutex>
#include <string>

namespace kinovar {

class KinovarComApi {
public:
    // The process-wide loader of "libKinovarCom.so".
    static KinovarComApi& instance();

    // A loader of another library name or path (tests).
    explicit KinovarComApi(std::string libraryName);
    ~KinovarComApi();
    KinovarComApi(const KinovarComApi&) = delete;
    KinovarComApi& operator=(const KinovarComApi&) = delete;

    // Loads the library if that has not been tried yet. True when all seven
    // functions are bound. A failed load is not retried.
    bool load();
    bool isLoaded();
    // Empty while loaded or not yet tried; otherwise the reason, as a
    // message that can be shown to the operator as it is.
    std::string loadError();
    // The file the library was loaded from (empty when not loaded).
    std::string loadedPath();

    // The seven calls (see kinovarcom/kinovarcom.h). Each loads the library
    // at first use and returns 0 when it is not available.
    int32_t getNumDevices(int32_t& count);
    int32_t getProductString(int32_t index, unsigned char* buffer257, int32_t option = 0);
    int32_t setTimeouts(int32_t readTimeoutMs, int32_t writeTimeoutMs);
    int32_t open(int32_t index, int32_t& handle);
    int32_t close(int32_t handle);
    int32_t sendRecv(int32_t handle, const unsigned char* out, int32_t writeLength,
                     int32_t readLength, unsigned char* in);
    int32_t flush(int32_t handle);

private:
    struct Functions;
    bool loadLocked();

    std::string libraryName_;
    std::mutex mutex_;
    bool tried_ = false;
    bool loaded_ = false;
    std::string error_;
    std::string path_;
    void* handle_ = nullptr;
    Functions* fn_ = nullptr;
};

}  // namespace kinovar
