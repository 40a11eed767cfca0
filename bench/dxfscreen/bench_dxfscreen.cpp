// The DXF screen's side of a drawing: Load DXF (reading the file into the
// kept lines, vectorising, drawing the preview with its range test) and the
// repaint of the preview, for generated drawings in millimetres: half of the
// entities lines in chains of ten, a quarter circles, a quarter arcs.
//   bench_dxfscreen [entities...]   (default: 10000 100000)
// Runs on the offscreen platform unless another is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../benchutil.h"
#include "common/dxf/dxfdrawing.h"
#include "common/files/textfile.h"
#include "commonui/vectorpreview.h"

using namespace kinovar;

namespace {

std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string drawing(size_t entities)
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    const size_t lines = entities / 2, circles = (entities - lines) / 2, arcs = entities - lines - circles;
    double x = 0, y = 0;
    for (size_t i = 0; i < lines; ++i) {
        if (i % 10 == 0) {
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

double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 100000};

    DrawSetup setup;  // A 1000 mm, 100 pulses a mm
    setup.A = setup.B = 1000;
    setup.C = 100;
    setup.D = 1;
    QTemporaryDir dir;
    std::printf("%10s %10s %9s %9s %9s %9s %9s %11s %11s\n", "entities", "file MB", "read ms", "vector ms",
                "draw ms", "load ms", "entries", "repaint ms", "redraw ms");
    for (size_t n : sizes) {
        const std::string path = dir.path().toStdString() + "/drawing.dxf";
        const std::string bytes = drawing(n);
        writeFileBytes(path, bytes);

        VectorPreview preview;
        preview.show();
        QApplication::processEvents();
        DxfDrawing dxf;
        QElapsedTimer t;
        t.start();
        if (dxf.load(path) != DxfLoadStatus::Loaded)
            return 1;
        const double read = ms(t);
        const VectoriseResult v = dxf.vectorise(setup, screenRadiusLimit(150));
        const double vectorise = ms(t);
        const RangeResult r = preview.draw(dxf.VectorList(), setup.A, setup.C, setup.D);
        const double draw = ms(t);
        if (!v.ok() || r.status != RangeStatus::Checked || !r.inRange)
            std::printf("(drawing not complete or not in range)\n");

        // A full repaint of the preview (what the window system asks for),
        // and a redraw of the whole list for comparison.
        constexpr int kRepaints = 50;
        t.restart();
        for (int i = 0; i < kRepaints; ++i)
            preview.repaint();
        const double repaint = ms(t) / kRepaints;
        preview.draw(dxf.VectorList(), setup.A, setup.C, setup.D);
        const double redraw = ms(t);
        std::printf("%10zu %10.1f %9.1f %9.1f %9.1f %9.1f %9zu %11.3f %11.1f\n", n, bytes.size() / 1e6, read,
                    vectorise, draw, read + vectorise + draw, dxf.VectorList().size(), repaint, redraw);
    }
    std::printf("peak memory %ld KiB\n", bench::peakKb());
    return 0;
}
