// The translator's stages on generated programs of 10,000 / 100,000 /
// 1,000,000 lines: the time of each stage (one tick of the run, as the tool
// runs it) and the peak memory after it. Each size runs in its own child
// process, in its own folder, so its peak memory is its own. Then the same
// program is compiled by the real ProgTranslator, a process with its window
// on the offscreen platform, as the GUIs run it: the whole process's time
// and peak beside the stage work.
//   bench_translator [--keep DIR] [model] [lines...]
// --keep writes the (last) folder to DIR and leaves it there, ready for the
// program in it to be run on its own.
// Not a test: the numbers are read by a person.
#include "bench/benchutil.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "progtranslator/translator_run.h"

using namespace kinovar;

namespace {

// A program of about `lines` physical lines of mixed statements: comments
// and blank lines, assignments and operations, device writes, moves and
// homing, parameters, IF/ELSE and WHILE blocks, subroutine calls; the
// subroutines follow the END.
std::string program(long lines)
{
    static const char* const body[] = {
        "' block start",   "V1 = V1 + 1",       "V2=V1*3",     "",                "IF V1 > 100",
        "  V1 = 0",        "ELSE",              "  DO3 = 1",   "ENDIF",           "X1000 Y-500",
        "HSPD = 2000",     "ACCX = V4",         "DELAY = 50",  "WHILE V5 < 10",   "  V5 = V5 + 1 ; count",
        "ENDWHILE",        "PX = 0",            "GOSUB 1",     "V6 = ~V2",        "ZHOME X+",
    };
    constexpr long kCycle = sizeof body / sizeof body[0];
    std::string s = "PRG 0\r\n";
    s.reserve(static_cast<size_t>(lines) * 14 + 64);
    for (long i = 0; i + 8 < lines; ++i) {
        s += body[i % kCycle];
        s += "\r\n";
    }
    s += "END\r\nSUB 1\r\nV9 = V9 + 1\r\nENDSUB\r\n";
    return s;
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

using kinovar::bench::peakKb;

std::string keepDir;

int runOnce(const std::string& model, long lines)
{
    QTemporaryDir dir;
    const std::string folder = keepDir.empty() ? dir.path().toStdString() : keepDir;
    std::filesystem::create_directories(folder);
    {
        std::ofstream setup(folder + "/progtranslator_setup.txt", std::ios::binary);
        setup << "MOD:" << model << "\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:156\r\n";
        std::ofstream prg(folder + "/Program.prg", std::ios::binary);
        prg << program(lines);
    }
    TranslatorRun run(folder);
    run.start();
    static const char* const names[] = {"", "load+clean", "tokenise", "checks", "generate+write"};
    double total = 0;
    while (!run.finished()) {
        const int stage = run.data().StageNumber;
        const auto t = std::chrono::steady_clock::now();
        const double cpu = cpuMs();
        run.tick();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        total += ms;
        std::printf("%9ld lines  %-15s %9.1f ms (cpu %9.1f ms)   peak %6ld MB\n", lines,
                    stage >= 1 && stage <= 4 ? names[stage] : "?", ms, cpuMs() - cpu, peakKb() / 1024);
    }
    std::ifstream out(folder + "/CompileOut.txt", std::ios::binary);
    std::string first;
    std::getline(out, first);
    const bool ok = first.rfind("Failed Compile!", 0) != 0;
    std::printf("%9ld lines  %-15s %9.1f ms   %s\n", lines, "total", total,
                ok ? ("compiled, " + std::to_string(run.data().CompiledCount) + " lines").c_str() : "FAILED");
    std::filesystem::remove(folder + "/CompileOut.txt");
    const auto whole = kinovar::bench::runToolProcess(PROGTRANSLATOR_EXE, folder, "ProgTranslator");
    std::printf("%9ld lines  %-15s %9.1f ms   peak %6ld MB, exit %d (stage work %.1f ms)\n", lines,
                "whole process", whole.seconds * 1000, whole.peakKb / 1024, whole.status, total);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string model = "KVR-KQ7-SA";
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep" && i + 1 < argc) {
            keepDir = argv[++i];
            continue;
        }
        const long n = std::atol(argv[i]);
        if (n > 0)
            sizes.push_back(n);
        else
            model = argv[i];
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    std::printf("model %s\n", model.c_str());
    int failures = 0;
    for (long lines : sizes) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(runOnce(model, lines));
        int status = 0;
        waitpid(child, &status, 0);
        failures += (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
