// Whole compiles of generated programs: the time of each compile stage and
// the peak memory of the compile, for programs whose statements all sit in
// one long WHILE body (every jump over it is one lookup, so the time must
// grow linearly with the program). Each size runs in its own child process
// so that its peak memory is its own.
//   bench_codegen [lines...]   (default 10000 100000 1000000)
#include "progtranslator/language/stages.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kinovar;

namespace {

// PRG 0, one WHILE around `lines` statements of mixed kinds (nested IF/ELSE
// and REPEAT blocks, assignments, moves, arcs, parameters), END.
std::string program(long lines)
{
    static const char* const body[] = {
        "V1 = V1 + 1", "X100 Y200",   "HSPD = 100",       "IF V2 > 3", "V3 = 5",      "ELSE",
        "DO3 = 1",     "ENDIF",       "ARCXYP1:2:3",      "REPEAT",    "V4 = ~V1",    "LOOPWHILE V4 < 3",
        "I1:2:3:4",    "HOMEX +",     "WHILE V5 < 2",     "V5 = 1",    "ENDWHILE",    "DELAY = 5",
    };
    constexpr long kCycle = sizeof body / sizeof body[0];
    std::string s = "PRG 0\r\nWHILE V1 < 10\r\n";
    s.reserve(static_cast<size_t>(lines) * 12 + 64);
    const long rounded = lines / kCycle * kCycle;
    for (long i = 0; i < rounded; ++i) {
        s += body[i % kCycle];
        s += "\r\n";
    }
    return s + "ENDWHILE\r\nEND\r\n";
}

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

int compileOnce(long lines)
{
    ProgramData d;
    d.ModelName = "KVR-KQ7-SA";
    d.Opcodes = OpcodeTable::forModel(d.ModelName, 0);
    d.CombinedHomeOpcode = d.Opcodes.combinedHomeOpcode;
    d.OrgProgram = program(lines);
    StageHost host;
    double ms[4];
    auto t = std::chrono::steady_clock::now();
    cleanProgram(d, host);
    ms[0] = msSince(t);
    t = std::chrono::steady_clock::now();
    tokeniseProgram(d, host);
    ms[1] = msSince(t);
    t = std::chrono::steady_clock::now();
    checkProgram(d, host);
    ms[2] = msSince(t);
    t = std::chrono::steady_clock::now();
    generateCode(d, host);
    ms[3] = msSince(t);
    std::printf("%9ld lines: clean %7.1f ms  tokens %7.1f ms  checks %7.1f ms  generate %7.1f ms"
                "  -> %d compiled lines%s\n",
                lines, ms[0], ms[1], ms[2], ms[3], d.CompiledCount,
                d.GenerateDone == 1 ? "" : (" FAILED: " + d.compileMsg).c_str());
    std::fflush(stdout);
    return d.GenerateDone == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    int failures = 0;
    for (long lines : sizes) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(compileOnce(lines));
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        std::printf("%9ld lines: peak memory %ld MB\n", lines, usage.ru_maxrss / 1024);
        failures += (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
