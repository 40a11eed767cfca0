// Runs the real DrawingImporter on generated drawings and reports the
// conversion time and the program's peak memory. Half of the entities are
// lines in chains of ten, the rest circles and arcs. A last run converts the
// largest drawing with a stroke range it does not fit, which fails.
//   bench_dxf [--keep DIR] [entities...]   (default 1000 10000 100000)
// --keep leaves the application folder (and the last drawing) in DIR, for a
// profiler run of DrawingImporter on its own.
#include "common/files/textfile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kinovar;

namespace {

std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A drawing in millimetres inside 0..900 on both axes.
std::string drawing(size_t entities)
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    const size_t lines = entities / 2, circles = (entities - lines) / 2, arcs = entities - lines - circles;
    double x = 0, y = 0;
    for (size_t i = 0; i < lines; ++i) {
        if (i % 10 == 0) {  // a new chain
            x = static_cast<double>((i / 10) % 800) + 10;
            y = static_cast<double>((i / 8000) % 800) + 10;
        }
        const double nx = x + (i % 2 ? 0.5 : 0.25), ny = y + (i % 3 ? 0.125 : -0.125);
        s += "0\nLINE\n8\n0\n10\n" + num(x) + "\n20\n" + num(y) + "\n30\n0.0\n11\n" + num(nx) + "\n21\n" +
             num(ny) + "\n31\n0.0\n";
        x = nx;
        y = ny;
    }
    for (size_t i = 0; i < circles; ++i)
        s += "0\nCIRCLE\n8\n0\n10\n" + num(50 + (i % 800)) + "\n20\n" + num(50 + (i / 800) % 800) +
             "\n30\n0.0\n40\n" + num(1 + (i % 7)) + "\n";
    for (size_t i = 0; i < arcs; ++i)
        s += "0\nARC\n8\n0\n10\n" + num(50 + (i % 800)) + "\n20\n" + num(50 + (i / 800) % 800) +
             "\n30\n0.0\n40\n" + num(2 + (i % 5)) + "\n50\n" + num(i % 360) + "\n51\n" +
             num((i * 7) % 360) + "\n";
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> sizes;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else
            sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    namespace fs = std::filesystem;
    const fs::path root =
        keep.empty() ? fs::temp_directory_path() / ("bench_dxf." + std::to_string(getpid())) : fs::path(keep);
    const fs::path exe = root / "EXE";
    fs::create_directories(exe);
    fs::copy_file(DRAWINGIMPORTER_EXE, exe / "DrawingImporter", fs::copy_options::overwrite_existing);
    writeFileBytes((exe / "screensetup.txt").string(), "A1000\r\nB1000\r\nC100\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    writeFileBytes((exe / "penup.txt").string(), "OUT1=0\r\n");
    writeFileBytes((exe / "pendown.txt").string(), "OUT1=1\r\n");

    std::printf("%10s %12s %10s %14s %12s\n", "entities", "DXF bytes", "time s", "peak RSS MiB", "out lines");
    // The last run takes the largest drawing again with a Max Stroke Length
    // of 100 mm: most elements lie out of range and the conversion fails.
    std::vector<size_t> runs = sizes;
    runs.push_back(sizes.back());
    for (size_t run = 0; run < runs.size(); ++run) {
        const size_t n = runs[run];
        const bool outOfRange = run + 1 == runs.size();
        if (outOfRange)
            writeFileBytes((exe / "screensetup.txt").string(),
                           "A100\r\nB100\r\nC100\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
        const fs::path dxf = root / ("drawing" + std::to_string(n) + ".dxf");
        size_t bytes = 0;
        {
            const std::string text = drawing(n);
            bytes = text.size();
            writeFileBytes(dxf.string(), text);
        }
        writeFileBytes((exe / "drawhelper_setup.txt").string(),
                       "FIL:" + dxf.string() + "\r\nMOD:KVR-KQ7-SA\r\nVER:150\r\n");
        fs::remove(exe / "DXFConversionOut.prg");

        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string prog = (exe / "DrawingImporter").string();
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto out = readTextLines((exe / "DXFConversionOut.prg").string());
        const size_t outLines = out ? out->size() : 0;
        const bool failed = !out || outLines < 2 || (*out)[0] == "Fail DXF Conversion!";
        if (failed != outOfRange)
            std::fprintf(stderr, "conversion of %zu entities %s: %s\n", n, failed ? "failed" : "did not fail",
                         out && out->size() > 1 ? (*out)[1].c_str() : "no output");
        std::printf("%10zu %12zu %10.3f %14.1f %12zu%s\n", n, bytes, secs, usage.ru_maxrss / 1024.0, outLines,
                    outOfRange ? "   (out of range: fails)" : "");
        std::fflush(stdout);
    }
    if (keep.empty())
        fs::remove_all(root);
    return 0;
}
