// A small program that drives the USB layer through the programs' loader,
// for tests that need a second process. Each argument pair is one step:
//   list            prints "count=<result>,<n>" and "product <i>=<text>"
//   open <i>        prints "open=<result> handle=<h>"
//   close <h>       prints "close=<result>"
//   send <command>  prints "send=<result> reply=<text>" on the last handle
// It ends without closing what it opened.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/link/kinovarcom_api.h"

int main(int argc, char** argv)
{
    auto& api = kinovar::KinovarComApi::instance();
    int32_t handle = 1;
    for (int i = 1; i < argc; ++i) {
        std::string op = argv[i];
        if (op == "list") {
            int32_t n = 0;
            int32_t r = api.getNumDevices(n);
            std::printf("count=%d,%d\n", r, n);
            for (int32_t d = 0; r == 1 && d < n; ++d) {
                unsigned char buf[257] = {};
                api.getProductString(d, buf, 0);
                std::printf("product %d=%s\n", d, reinterpret_cast<char*>(buf));
            }
        } else if (op == "open" && i + 1 < argc) {
            int32_t r = api.open(std::atoi(argv[++i]), handle);
            std::printf("open=%d handle=%d\n", r, handle);
        } else if (op == "close" && i + 1 < argc) {
            std::printf("close=%d\n", api.close(std::atoi(argv[++i])));
        } else if (op == "send" && i + 1 < argc) {
            unsigned char out[64] = {};
            unsigned char in[64] = {};
            std::memcpy(out, argv[i + 1], std::min<size_t>(std::strlen(argv[i + 1]), 64));
            ++i;
            int32_t r = api.sendRecv(handle, out, 64, 64, in);
            std::printf("send=%d reply=%.64s\n", r, reinterpret_cast<char*>(in));
        }
        if (!api.isLoaded()) {
            std::printf("error=%s\n", api.loadError().c_str());
            return 2;
        }
    }
    return 0;
}
