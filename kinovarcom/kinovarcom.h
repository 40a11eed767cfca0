#pragma once
// The USB layer KinovarCom: seven functions with C linkage, exported by
// libKinovarCom.so. The programs load the library by name at first use
// (common/link/kinovarcom_api.h), so the library search path decides which
// build runs: the production build over libusb-1.0 beside the GUIs, or the
// simulated build that the tests put first on LD_LIBRARY_PATH.
//
// All arguments are 32-bit integers or byte buffers. A handle is a 32-bit
// value that the library writes and the caller keeps. Results: nonzero is
// success, 0 is failure, unless stated otherwise.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KINOVARCOM_BUILD)
#define KINOVARCOM_EXPORT __attribute__((visibility("default")))
#else
#define KINOVARCOM_EXPORT
#endif

// Size of the buffer fnKinovarComGetProductString fills: at most 256
// characters and the zero byte that ends them.
#define KINOVARCOM_PRODUCT_BUFFER 257
// Size of one command or reply packet.
#define KINOVARCOM_PACKET 64

// Lists the attached devices and writes their number into *count.
// Result 1: the count is valid (it may be 0); any other result: no device
// is listed. The device indices 0 .. count-1 of the other calls refer to
// this list.
KINOVARCOM_EXPORT int32_t fnKinovarComGetNumDevices(int32_t* count);

// Writes the product string of device `index` into `buffer` (which holds
// KINOVARCOM_PRODUCT_BUFFER bytes), ended by a zero byte. `option` is 0.
// Result 1 on success; on failure the buffer holds an empty string.
KINOVARCOM_EXPORT int32_t fnKinovarComGetProductString(int32_t index, unsigned char* buffer,
                                                       int32_t option);

// Read and write time-outs of the exchanges, in milliseconds.
KINOVARCOM_EXPORT int32_t fnKinovarComSetTimeouts(int32_t readTimeoutMs, int32_t writeTimeoutMs);

// Opens device `index` for this caller alone; on success writes the handle
// into *handle and returns nonzero. Returns 0 when the device does not
// exist or is held by someone else (the handle is then left unchanged).
KINOVARCOM_EXPORT int32_t fnKinovarComOpen(int32_t index, int32_t* handle);

// Releases the device of `handle` for another caller.
KINOVARCOM_EXPORT int32_t fnKinovarComClose(int32_t handle);

// Writes `writeLength` bytes of `out` (one 64-byte command packet) and reads
// one reply packet of up to `readLength` bytes into `in`, which is zeroed
// first. Nonzero: the command went out and the reply packet is in `in`;
// 0: the exchange failed (time-out, device gone, bad handle).
KINOVARCOM_EXPORT int32_t fnKinovarComSendRecv(int32_t handle, const unsigned char* out,
                                               int32_t writeLength, int32_t readLength,
                                               unsigned char* in);

// Drops whatever reply data is still pending on the device.
KINOVARCOM_EXPORT int32_t fnKinovarComFlush(int32_t handle);

#ifdef __cplusplus
}
#endif
