// Runs the real DrawingImporter on generated drawings and reports the
// conversion time and the program's peak memory, for two forms of drawing:
//   compact  only an ENTITIES section; half of the entities lines in chains
//            of ten, the rest circles and arcs
//   cad      as CAD programs write it (R2000): header, layer table, blocks
//            and objects sections, every entity with its handle, owner,
//            layer and subclass markers, group codes right-aligned, numbers
//            with full precision; lines, circles, arcs and POLYLINEs of five
//            VERTEXes closed by SEQEND
//   sheet    parts on a 1 m sheet, CAD-style, at one pulse a millimetre and
//            a stroke of 1000 m (A1000000, C1, D1): 40% lines in chains,
//            20% each arcs and circles of radii up to 40 mm and polylines,
//            closed or open; a quarter of the arcs come within one surface
//            unit of the surface's edge, none leaves it
// A last run converts the largest drawing with a stroke range it does not
// fit, which fails.
//   bench_dxf [--keep DIR] [--importer EXE] [--cad|--compact|--sheet] [entities...]
//   (default: all three forms, 1000 10000 100000 entities)
// --keep leaves the application folder (and the last drawing) in DIR, for a
// profiler run of DrawingImporter on its own. --importer runs another build
// of DrawingImporter (an earlier one, for a comparison) instead of the one
// built with this program.
//
//   bench_dxf --per-mb [--keep DIR] [--importer EXE] [--runs N]
// converts the 100,000-entity CAD-style drawing and the 100,000-entity
// sheet in turn, N times each (default 5), checks both programs against
// the recorded ones (size and SHA-256 below), and reports each median per
// megabyte of drawing. Goal: the sheet costs no more CPU time a megabyte
// than the CAD-style drawing. The exit status is 1 when the goal or a check
// fails.
//
//   bench_dxf --vs-ezdxf [--keep DIR] [--runs N]
// converts the 100,000-entity CAD-style drawing N times (default 5) and
// loads the same file with the Python DXF library ezdxf (Debian's
// python3-ezdxf), twice, in the same run. It reports the conversion's
// median whole-process time, ezdxf's whole process and its readfile() call
// alone, and the ratio against the call alone; checks that the program
// written is byte for byte the recorded one (its size and SHA-256 below);
// and says whether the goals hold: under 0.6 s, and at least 20 times
// faster than ezdxf's load. The exit status is 1 when a goal or the check
// fails.
#include "common/files/textfile.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// CAD-style pieces: a group code right-aligned in three columns, then its
// value.
void pair(std::string& s, int code, const std::string& value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d\n", code);
    s += buf;
    s += value;
    s += '\n';
}

std::string full(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string hex(size_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%zX", v);
    return buf;
}

// The head of an entity: kind, handle, owner, layer and the subclass marker.
void entityHead(std::string& s, const char* kind, size_t& handle, const std::string& layer, const char* subclass)
{
    pair(s, 0, kind);
    pair(s, 5, hex(handle++));
    pair(s, 330, "1F");
    pair(s, 100, "AcDbEntity");
    pair(s, 8, layer);
    if (subclass)
        pair(s, 100, subclass);
}

void point(std::string& s, int code, double x, double y)
{
    pair(s, code, full(x));
    pair(s, code + 10, full(y));
    pair(s, code + 20, "0.0");
}

// A CAD program's drawing up to its header variables: the version and the
// units (millimetres), room reserved for `entities` entities.
std::string cadHeaderStart(size_t entities)
{
    std::string s;
    s.reserve(entities * 260);
    pair(s, 0, "SECTION");
    pair(s, 2, "HEADER");
    pair(s, 9, "$ACADVER");
    pair(s, 1, "AC1015");
    pair(s, 9, "$INSUNITS");
    pair(s, 70, "     4");
    return s;
}

// The drawing as a CAD program writes it, inside 0..900 on both axes: 40% lines,
// 20% circles, 20% arcs, 20% closed polylines of five vertices.
std::string cadDrawing(size_t entities)
{
    std::string s = cadHeaderStart(entities);
    pair(s, 9, "$HANDSEED");
    pair(s, 5, "FFFFF");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "TABLES");
    pair(s, 0, "TABLE");
    pair(s, 2, "LAYER");
    pair(s, 5, "2");
    pair(s, 330, "0");
    pair(s, 100, "AcDbSymbolTable");
    pair(s, 70, "     4");
    const char* layers[] = {"0", "Outline", "Holes", "Engrave"};
    size_t handle = 0x30;
    for (const char* layer : layers) {
        pair(s, 0, "LAYER");
        pair(s, 5, hex(handle++));
        pair(s, 330, "2");
        pair(s, 100, "AcDbSymbolTableRecord");
        pair(s, 100, "AcDbLayerTableRecord");
        pair(s, 2, layer);
        pair(s, 70, "     0");
        pair(s, 62, "     7");
        pair(s, 6, "CONTINUOUS");
    }
    pair(s, 0, "ENDTAB");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "BLOCKS");
    pair(s, 0, "BLOCK");
    pair(s, 5, "20");
    pair(s, 330, "1F");
    pair(s, 100, "AcDbEntity");
    pair(s, 8, "0");
    pair(s, 100, "AcDbBlockBegin");
    pair(s, 2, "*Model_Space");
    pair(s, 70, "     0");
    point(s, 10, 0, 0);
    pair(s, 0, "ENDBLK");
    pair(s, 5, "21");
    pair(s, 330, "1F");
    pair(s, 100, "AcDbEntity");
    pair(s, 8, "0");
    pair(s, 100, "AcDbBlockEnd");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "ENTITIES");
    handle = 0x100;
    const double third = 1.0 / 3.0;
    for (size_t i = 0; i < entities; ++i) {
        const std::string layer = layers[1 + i % 3];
        const double x = 10 + static_cast<double>(i % 800) + third, y = 10 + static_cast<double>((i / 800) % 800) + third / 7;
        switch (i % 5) {
        case 0:
        case 1:
            entityHead(s, "LINE", handle, layer, "AcDbLine");
            point(s, 10, x, y);
            point(s, 11, x + 0.5 + third / 3, y + 0.25 - third / 5);
            break;
        case 2:
            entityHead(s, "CIRCLE", handle, layer, "AcDbCircle");
            point(s, 10, x, y);
            pair(s, 40, full(1 + static_cast<double>(i % 7) + third));
            break;
        case 3:
            entityHead(s, "ARC", handle, layer, "AcDbCircle");
            point(s, 10, x, y);
            pair(s, 40, full(2 + static_cast<double>(i % 5) + third));
            pair(s, 100, "AcDbArc");
            pair(s, 50, full(static_cast<double>(i % 360) + third));
            pair(s, 51, full(static_cast<double>((i * 7) % 360) + third / 2));
            break;
        default:
            entityHead(s, "POLYLINE", handle, layer, "AcDb2dPolyline");
            pair(s, 66, "     1");
            point(s, 10, 0, 0);
            pair(s, 70, "     1");
            for (int v = 0; v < 5; ++v) {
                entityHead(s, "VERTEX", handle, layer, "AcDbVertex");
                pair(s, 100, "AcDb2dVertex");
                point(s, 10, x + (v % 2 ? 0.75 : 0) + third / 11, y + (v / 2) * 0.5 + third / 13);
            }
            entityHead(s, "SEQEND", handle, layer, nullptr);
            break;
        }
    }
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "OBJECTS");
    pair(s, 0, "DICTIONARY");
    pair(s, 5, "C");
    pair(s, 330, "0");
    pair(s, 100, "AcDbDictionary");
    pair(s, 281, "     1");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "EOF");
    return s;
}

// A deterministic stream of numbers in [0, 1), the same on every platform
// (the standard distributions are not).
class Draws {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) * 0x1p-53;
    }
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }
    // On a grid of 1/1000 (micrometres, thousandths of a degree), as a CAD
    // program keeps a drawing made to that precision.
    double fine(double lo, double hi) { return std::round(in(lo, hi) * 1000) / 1000; }

private:
    unsigned long long state_ = 0x2545F4914F6CDD1DULL;
};

// Parts cut from a 1 m sheet, written as a CAD program writes them (the
// pieces of cadDrawing, no blocks or objects): 40% lines in chains of ten,
// 20% arcs and 20% circles of radii up to 40 mm, 20% polylines of five
// vertices, closed and open in turn, all on 0..1000 mm. Under kSheetSetup
// (one pulse a millimetre, a stroke of 1000 m: 0.005 surface units a
// millimetre) the whole sheet lies within five units of the surface's left
// edge and a quarter of the arcs come within one unit of it, yet none
// leaves the surface.
std::string sheetDrawing(size_t entities)
{
    std::string s = cadHeaderStart(entities);
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "ENTITIES");
    const char* layers[] = {"Outline", "Holes", "Engrave"};
    size_t handle = 0x100;
    Draws d;
    double x = 0, y = 0;
    size_t chainLength = 0;
    for (size_t i = 0; i < entities; ++i) {
        const std::string layer = layers[i % 3];
        switch (i % 5) {
        case 0:
        case 1: {
            if (chainLength++ % 10 == 0) {
                x = d.fine(50, 950);
                y = d.fine(50, 950);
            }
            const double nx = std::clamp(x + d.fine(-20, 20), 0.0, 1000.0);
            const double ny = std::clamp(y + d.fine(-20, 20), 0.0, 1000.0);
            entityHead(s, "LINE", handle, layer, "AcDbLine");
            point(s, 10, x, y);
            point(s, 11, nx, ny);
            x = nx;
            y = ny;
            break;
        }
        case 2: {
            const double r = d.fine(0.5, 40);
            entityHead(s, "CIRCLE", handle, layer, "AcDbCircle");
            point(s, 10, d.fine(r, 1000 - r), d.fine(r, 1000 - r));
            pair(s, 40, full(r));
            break;
        }
        case 3: {
            const double r = d.fine(0.5, 40);
            entityHead(s, "ARC", handle, layer, "AcDbCircle");
            point(s, 10, d.fine(r, 1000 - r), d.fine(r, 1000 - r));
            pair(s, 40, full(r));
            pair(s, 100, "AcDbArc");
            pair(s, 50, full(d.fine(0, 360)));
            pair(s, 51, full(d.fine(0, 360)));
            break;
        }
        default: {
            const double px = d.fine(0, 960), py = d.fine(0, 960);
            entityHead(s, "POLYLINE", handle, layer, "AcDb2dPolyline");
            pair(s, 66, "     1");
            point(s, 10, 0, 0);
            pair(s, 70, i % 10 == 4 ? "     1" : "     0");
            for (int v = 0; v < 5; ++v) {
                entityHead(s, "VERTEX", handle, layer, "AcDbVertex");
                pair(s, 100, "AcDb2dVertex");
                point(s, 10, px + d.fine(0, 40), py + d.fine(0, 40));
            }
            entityHead(s, "SEQEND", handle, layer, nullptr);
            break;
        }
        }
    }
    pair(s, 0, "ENDSEC");
    pair(s, 0, "EOF");
    return s;
}

// The program DrawingImporter wrote for cadDrawing(100000) with the in-range
// set-up, as recorded from the build before the conversion was sped up; it
// must not change by a byte.
constexpr size_t kCad100kEntities = 100000;
constexpr size_t kCad100kOutputBytes = 8144784;
const char kCad100kOutputSha256[] = "1dee28d073c237415498957346f230166bb0557cddb078eb965ffe427a3b8c00";

// The same for sheetDrawing(100000) under kSheetSetup, recorded from the
// build before arcs near the surface's edge were spared their chord walk.
constexpr size_t kSheet100kOutputBytes = 5216703;
const char kSheet100kOutputSha256[] = "df5cbfc32b2b6956ae83e37597d1b5d88768a08c8d37ba16928593317129a60e";
const std::string kSheetSetup = "A1000000\r\nB1000000\r\nC1\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n";

std::string sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

constexpr double kGoalSeconds = 0.6;
constexpr double kGoalRatio = 20;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: less moved by other load than the wall clock
    long peakKb = 0;
    int status = -1;
};

// Runs argv[0] with its arguments (stdout to `out` when given), timed from
// start to exit.
Run runProcess(const std::vector<std::string>& args, const std::string& out = {})
{
    std::fflush(stdout);  // or the child's freopen would print it again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!out.empty() && !std::freopen(out.c_str(), "w", stdout))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The Python that has ezdxf: Debian's own first (a python3 earlier on PATH
// may be another installation without it).
std::string ezdxfPython()
{
    for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"})
        if (access(p, X_OK) == 0 && runProcess({p, "-c", "import ezdxf"}).status == 0)
            return p;
    return {};
}

int vsEzdxf(const std::filesystem::path& root, const std::filesystem::path& exe, int runs)
{
    namespace fs = std::filesystem;
    const fs::path dxf = root / "cad100000.dxf";
    const std::string text = cadDrawing(kCad100kEntities);
    writeFileBytes(dxf.string(), text);
    writeFileBytes((exe / "screensetup.txt").string(),
                   "A1000\r\nB1000\r\nC100\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    writeFileBytes((exe / "drawhelper_setup.txt").string(),
                   "FIL:" + dxf.string() + "\r\nMOD:KVR-KQ7-SA\r\nVER:150\r\n");
    std::printf("CAD-style drawing: %zu entities, %zu bytes\n", kCad100kEntities, text.size());

    const std::string importer = (exe / "DrawingImporter").string();
    std::vector<double> times, cpuTimes;
    long peakKb = 0;
    bool same = true;
    size_t outBytes = 0;
    std::string sha;
    for (int k = 0; k <= runs; ++k) {  // run 0 warms the caches and is not counted
        fs::remove(exe / "DXFConversionOut.prg");
        const Run r = runProcess({importer});
        const auto out = readFileBytes((exe / "DXFConversionOut.prg").string());
        outBytes = out ? out->size() : 0;
        sha = out ? sha256(*out) : std::string();
        same = same && r.status == 0 && outBytes == kCad100kOutputBytes && sha == kCad100kOutputSha256;
        if (k == 0)
            continue;
        times.push_back(r.seconds);
        cpuTimes.push_back(r.cpuSeconds);
        peakKb = std::max(peakKb, r.peakKb);
    }
    const double ours = median(times);
    const double oursCpu = median(cpuTimes);
    std::printf("DrawingImporter: median %.3f s of %d runs (min %.3f, max %.3f), cpu %.3f s, peak %.1f MiB\n", ours,
                runs, *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                oursCpu, peakKb / 1024.0);
    std::printf("output: %zu bytes, SHA-256 %s: %s\n", outBytes, sha.c_str(),
                same ? "the recorded program, byte for byte" : "DIFFERS from the recorded program");

    const std::string python = ezdxfPython();
    if (python.empty()) {
        std::printf("ezdxf: not found (install python3-ezdxf); no comparison made\n");
        return 1;
    }
    // ezdxf's own process, and inside it the readfile() call alone (printed
    // by the script), each the better of two runs.
    const fs::path loadTime = root / "ezdxf_load.txt";
    const char* script =
        "import sys, time\n"
        "import ezdxf\n"
        "t = time.perf_counter()\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "print(time.perf_counter() - t, len(doc.modelspace()))\n";
    double theirs = 0, theirsLoad = 0, theirsCpu = 0;
    long theirsPeakKb = 0;
    for (int k = 0; k < 2; ++k) {
        const Run r = runProcess({python, "-c", script, dxf.string()}, loadTime.string());
        const auto printed = readFileBytes(loadTime.string());
        double load = 0;
        size_t entities = 0;
        if (r.status != 0 || !printed || std::sscanf(printed->c_str(), "%lf %zu", &load, &entities) != 2) {
            std::printf("ezdxf: the load failed (exit %d)\n", r.status);
            return 1;
        }
        if (k == 0 || r.seconds < theirs)
            theirs = r.seconds;
        if (k == 0 || r.cpuSeconds < theirsCpu)
            theirsCpu = r.cpuSeconds;
        if (k == 0 || load < theirsLoad)
            theirsLoad = load;
        theirsPeakKb = std::max(theirsPeakKb, r.peakKb);
        if (k == 0)
            std::printf("ezdxf: %zu entities in its model space\n", entities);
    }
    std::printf("ezdxf load: %.3f s whole process (cpu %.3f s), %.3f s for readfile() alone, peak %.1f MiB\n",
                theirs, theirsCpu, theirsLoad, theirsPeakKb / 1024.0);
    const double ratio = theirsLoad / ours;
    const bool fastEnough = ours < kGoalSeconds, farEnough = ratio >= kGoalRatio;
    std::printf("DrawingImporter's whole conversion is %.1f times faster than ezdxf's readfile() alone "
                "(%.1f against its whole process; %.1f in cpu time, whole processes)\n",
                ratio, theirs / ours, theirsCpu / oursCpu);
    std::printf("goals: under %.1f s %s; at least %.0f times faster %s; same output %s\n", kGoalSeconds,
                fastEnough ? "met" : "MISSED", kGoalRatio, farEnough ? "met" : "MISSED", same ? "met" : "MISSED");
    return fastEnough && farEnough && same ? 0 : 1;
}


enum class Form { Compact, Cad, Sheet };

const char* formName(Form f)
{
    switch (f) {
    case Form::Compact: return "compact";
    case Form::Cad: return "cad";
    case Form::Sheet: return "sheet";
    }
    return "";
}

std::string drawingFor(Form f, size_t entities)
{
    switch (f) {
    case Form::Compact: return drawing(entities);
    case Form::Cad: return cadDrawing(entities);
    case Form::Sheet: return sheetDrawing(entities);
    }
    return {};
}

// screensetup.txt for a form: the compact and CAD-style drawings at 100
// pulses a millimetre and a stroke of 1 m; the sheet at kSheetSetup. The
// out-of-range set-up gives each a stroke far too short.
std::string setupFor(Form f, bool outOfRange)
{
    const std::string rest = "D1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n";
    if (f == Form::Sheet)
        return outOfRange ? "A100\r\nB100\r\nC1\r\n" + rest : kSheetSetup;
    return (outOfRange ? "A100\r\nB100\r\nC100\r\n" : "A1000\r\nB1000\r\nC100\r\n") + rest;
}

// Converts the 100,000-entity CAD-style drawing and the sheet of as many
// entities in turn, N times each, and compares their medians per megabyte:
// the sheet, with a quarter of its arcs near the surface's edge, must not
// cost more a megabyte than the CAD-style drawing, and both programs must
// be the recorded ones byte for byte.
int sheetPerMb(const std::filesystem::path& root, const std::filesystem::path& exe, int runs)
{
    namespace fs = std::filesystem;
    struct Subject {
        Subject(const char* n, Form f, size_t bytes, const char* hash)
            : name(n), form(f), outBytes(bytes), sha(hash)
        {
        }
        const char* name;
        Form form;
        size_t outBytes;
        const char* sha;
        fs::path dxf;
        double mb = 0;
        std::vector<double> times, cpuTimes;
        long peakKb = 0;
        bool same = true;
    };
    Subject subjects[] = {
        {"cad", Form::Cad, kCad100kOutputBytes, kCad100kOutputSha256},
        {"sheet", Form::Sheet, kSheet100kOutputBytes, kSheet100kOutputSha256},
    };
    for (Subject& sub : subjects) {
        sub.dxf = root / (std::string(sub.name) + "100000.dxf");
        const std::string text = drawingFor(sub.form, kCad100kEntities);
        sub.mb = static_cast<double>(text.size()) / 1e6;
        writeFileBytes(sub.dxf.string(), text);
    }
    for (int k = 0; k <= runs; ++k) {  // round 0 warms the caches and is not counted
        for (Subject& sub : subjects) {
            writeFileBytes((exe / "screensetup.txt").string(), setupFor(sub.form, false));
            writeFileBytes((exe / "drawhelper_setup.txt").string(),
                           "FIL:" + sub.dxf.string() + "\r\nMOD:KVR-KQ7-SA\r\nVER:150\r\n");
            fs::remove(exe / "DXFConversionOut.prg");
            const Run r = runProcess({(exe / "DrawingImporter").string()});
            const auto out = readFileBytes((exe / "DXFConversionOut.prg").string());
            const std::string sha = out ? sha256(*out) : std::string();
            sub.same = sub.same && r.status == 0 && out && out->size() == sub.outBytes && sha == sub.sha;
            if (k == 0) {
                std::printf("%-6s %zu entities, %.1f MB; output %zu bytes, SHA-256 %s\n", sub.name,
                            kCad100kEntities, sub.mb, out ? out->size() : 0, sha.c_str());
                continue;
            }
            sub.times.push_back(r.seconds);
            sub.cpuTimes.push_back(r.cpuSeconds);
            sub.peakKb = std::max(sub.peakKb, r.peakKb);
        }
    }
    double perMb[2] = {};
    for (int j = 0; j < 2; ++j) {
        const Subject& sub = subjects[j];
        const double t = median(sub.times), cpu = median(sub.cpuTimes);
        perMb[j] = cpu / sub.mb;
        std::printf("%-6s median %.3f s of %d runs (min %.3f, max %.3f), cpu %.3f s = %.1f ms/MB, peak %.1f MiB; "
                    "%s\n",
                    sub.name, t, runs, *std::min_element(sub.times.begin(), sub.times.end()),
                    *std::max_element(sub.times.begin(), sub.times.end()), cpu, perMb[j] * 1000, sub.peakKb / 1024.0,
                    sub.same ? "the recorded program, byte for byte" : "DIFFERS from the recorded program");
    }
    const bool fastEnough = perMb[1] <= perMb[0];
    const bool same = subjects[0].same && subjects[1].same;
    std::printf("goals: the sheet no dearer a megabyte (in cpu time) than the CAD-style drawing %s; same output %s\n",
                fastEnough ? "met" : "MISSED", same ? "met" : "MISSED");
    return fastEnough && same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> sizes;
    std::string keep, importer = DRAWINGIMPORTER_EXE;
    std::vector<Form> forms = {Form::Compact, Form::Cad, Form::Sheet};
    bool vsEz = false, perMb = false;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (a == "--importer" && i + 1 < argc)
            importer = argv[++i];
        else if (a == "--vs-ezdxf")
            vsEz = true;
        else if (a == "--per-mb")
            perMb = true;
        else if (a == "--runs" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cad")
            forms = {Form::Cad};
        else if (a == "--compact")
            forms = {Form::Compact};
        else if (a == "--sheet")
            forms = {Form::Sheet};
        else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
            sizes.push_back(std::strtoul(a.c_str(), nullptr, 10));
        else {
            std::fprintf(stderr,
                         "usage: bench_dxf [--keep DIR] [--importer EXE] [--cad|--compact|--sheet] [entities...]\n"
                         "       bench_dxf --vs-ezdxf [--keep DIR] [--importer EXE] [--runs N]\n"
                         "       bench_dxf --per-mb [--keep DIR] [--importer EXE] [--runs N]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    namespace fs = std::filesystem;
    const fs::path root =
        keep.empty() ? fs::temp_directory_path() / ("bench_dxf." + std::to_string(getpid())) : fs::path(keep);
    const fs::path exe = root / "EXE";
    fs::create_directories(exe);
    fs::copy_file(importer, exe / "DrawingImporter", fs::copy_options::overwrite_existing);
    writeFileBytes((exe / "penup.txt").string(), "OUT1=0\r\n");
    writeFileBytes((exe / "pendown.txt").string(), "OUT1=1\r\n");
    if (vsEz || perMb) {
        const int status = vsEz ? vsEzdxf(root, exe, repeat) : sheetPerMb(root, exe, repeat);
        if (keep.empty())
            fs::remove_all(root);
        return status;
    }

    std::printf("%8s %10s %12s %10s %14s %12s\n", "form", "entities", "DXF bytes", "time s", "peak RSS MiB",
                "out lines");
    // The last run of a form takes its largest drawing again with a Max
    // Stroke Length it does not fit: most elements lie out of range and the
    // conversion fails.
    std::vector<size_t> runs = sizes;
    runs.push_back(sizes.back());
    fs::path lastDrawing;
    Form lastForm = forms.back();
    for (const Form form : forms) {
        lastForm = form;
        for (size_t run = 0; run < runs.size(); ++run) {
            const size_t n = runs[run];
            const bool outOfRange = run + 1 == runs.size();
            writeFileBytes((exe / "screensetup.txt").string(), setupFor(form, outOfRange));
            const fs::path dxf = root / (std::string(formName(form)) + std::to_string(n) + ".dxf");
            size_t bytes = 0;
            {
                const std::string text = drawingFor(form, n);
                bytes = text.size();
                writeFileBytes(dxf.string(), text);
            }
            if (!lastDrawing.empty() && lastDrawing != dxf && !keep.empty())
                fs::remove(lastDrawing);
            lastDrawing = dxf;
            writeFileBytes((exe / "drawhelper_setup.txt").string(),
                           "FIL:" + dxf.string() + "\r\nMOD:KVR-KQ7-SA\r\nVER:150\r\n");
            fs::remove(exe / "DXFConversionOut.prg");

            const Run r = runProcess({(exe / "DrawingImporter").string()});
            const auto out = readTextLines((exe / "DXFConversionOut.prg").string());
            const size_t outLines = out ? out->size() : 0;
            const bool failed = !out || outLines < 2 || (*out)[0] == "Fail DXF Conversion!";
            if (failed != outOfRange)
                std::fprintf(stderr, "conversion of %zu entities %s: %s\n", n, failed ? "failed" : "did not fail",
                             out && out->size() > 1 ? (*out)[1].c_str() : "no output");
            std::printf("%8s %10zu %12zu %10.3f %14.1f %12zu%s\n", formName(form), n, bytes, r.seconds,
                        r.peakKb / 1024.0, outLines, outOfRange ? "   (out of range: fails)" : "");
            std::fflush(stdout);
        }
    }
    // A kept folder converts the last drawing within range.
    writeFileBytes((exe / "screensetup.txt").string(), setupFor(lastForm, false));
    if (keep.empty())
        fs::remove_all(root);
    return 0;
}
