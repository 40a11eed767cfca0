// Sanitizer builds only: the umockdev tests run with libumockdev-preload
// loaded ahead of everything (and hand it on to the probe they start), so the
// AddressSanitizer runtime is not the first library. Its interceptors still
// bind, so the start-up check of the library order is switched off for these
// two programs, whoever starts them (ctest, the build's test discovery, or a
// developer by hand).
extern "C" const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}
