// The decompile of ProgTranslator on generated uploads of 10,000 / 100,000 /
// 1,000,000 compiled lines (mixed statements, nested blocks, the text form
// or the board image): the time of each stage, as the tool runs them one per
// tick, and the peak memory of the run. Each size runs in its own child
// process and folder, so its peak memory is its own. Then the same upload
// is decompiled by the real ProgTranslator, a process with its window on
// the offscreen platform, as the GUIs run it: the whole process's time and
// peak beside the stage work.
//   bench_decompile [--keep DIR] [text|image] [lines...]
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

#include "progtranslator/compiled_forms.h"
#include "progtranslator/translator_run.h"

using namespace kinovar;

namespace {

// One cycle of compiled statements with the opcodes of "KVR-KQ7-SA" from
// firmware 156: IF/ELSE, a move, outputs, WHILE, jog, homing, an arc,
// REPEAT/LOOPWHILE, parameters, a call and a delay. Its blocks close within
// the cycle, so the indentation stays shallow however long the program is.
const std::vector<std::string>& cycle()
{
    static const std::vector<std::string> lines = {
        "VR1",      "CV100",   "JI1$2",    "JR5",       "CV5",     "VR2",    "AM",     "JO6",    "CV1",
        "VR3",      "VR2",     "OX1",      "EI0",       "&84$5000", "&103$1000", "&109$7", "&107$3", "&42$259",
        "&24$3",    "CV1",     "JW3$2",    "JR4",       "&119$257", "JM-4",   "&241$65792", "&112$1000",
        "&113$0",   "&116$90000", "&118$103", "RP0",    "CV1",     "VR1",    "VR1",    "OX1",    "VR1",
        "CV10",     "JU2$-7",  "GS1",      "DD500",     "&10$20000", "&131$128001", "WX0"};
    return lines;
}

std::vector<std::string> compiledProgram(long lines)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(lines));
    out.push_back("PS0");
    while (static_cast<long>(out.size() + cycle().size() + 4) <= lines)
        out.insert(out.end(), cycle().begin(), cycle().end());
    out.insert(out.end(), {"XX", "SS1", "WY0", "SE"});
    while (static_cast<long>(out.size()) < lines)
        out.push_back("JR1");  // lines that give no statement
    return out;
}

std::string uploadBytes(const std::vector<std::string>& lines, bool image)
{
    if (!image)
        return compiledText(lines, lines.size());
    std::array<int32_t, 5> programs{37, -1, -1, -1, -1};
    std::array<int32_t, 33> subs{};
    subs.fill(-1);
    return CompiledImage::build(lines, lines.size(), programs, subs);
}

using kinovar::bench::peakKb;

std::string keepDir;

int runOnce(bool image, long lines)
{
    QTemporaryDir dir;
    const std::string folder = keepDir.empty() ? dir.path().toStdString() : keepDir;
    std::filesystem::create_directories(folder);
    const std::string model = image ? "KVR-KQ7-QZV-F" : "KVR-KQ7-SA";
    {
        std::ofstream setup(folder + "/progtranslator_setup.txt", std::ios::binary);
        setup << "MOD:" << model << "\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\nVER:156\r\n";
        std::ofstream up(folder + "/UploadOut.txt", std::ios::binary);
        up << uploadBytes(compiledProgram(lines), image);
    }
    const long baseKb = peakKb();
    TranslatorRun run(folder);
    run.start();
    static const char* const names[] = {"", "load", "decode", "indent+write"};
    double total = 0;
    std::printf("%-6s %9ld lines:", image ? "image" : "text", lines);
    while (!run.finished()) {
        const int stage = run.data().StageNumber;
        const auto t0 = std::chrono::steady_clock::now();
        run.tick();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total += ms;
        if (stage >= 1 && stage <= 3)
            std::printf("  %s %.0f ms", names[stage], ms);
    }
    std::ifstream out(folder + "/DecompileOut.prg", std::ios::binary);
    std::string first;
    std::getline(out, first);
    out.seekg(0, std::ios::end);
    std::printf("  | total %.0f ms, %.0f ns/line, peak %ld MB (before the run %ld MB), DecompileOut.prg %lld bytes%s\n",
                total, total * 1e6 / static_cast<double>(lines), peakKb() / 1024, baseKb / 1024,
                static_cast<long long>(out.tellg()), first.rfind("FAILED", 0) == 0 ? " FAILED" : "");
    std::filesystem::remove(folder + "/DecompileOut.prg");
    const auto whole = kinovar::bench::runToolProcess(PROGTRANSLATOR_EXE, folder, "ProgTranslator");
    std::printf("%-6s %9ld lines:  whole process with its window %.0f ms, peak %ld MB, exit %d (stage work %.0f ms)\n",
                image ? "image" : "text", lines, whole.seconds * 1000, whole.peakKb / 1024, whole.status, total);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<bool> forms = {false, true};
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc)
            keepDir = argv[++i];
        else if (a == "text")
            forms = {false};
        else if (a == "image")
            forms = {true};
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    for (bool image : forms)
        for (long n : sizes) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0)
            {
                const int rc = runOnce(image, n);
                std::fflush(stdout);
                _exit(rc);
            }
            int status = 0;
            waitpid(pid, &status, 0);
        }
    return 0;
}
