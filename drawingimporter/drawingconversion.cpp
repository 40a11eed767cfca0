#include "drawingimporter/drawingconversion.h"

#include "common/dxf/dxfreader.h"
#include "common/dxf/rangecheck.h"
#include "common/dxf/vectoriser.h"
#include "common/files/textfile.h"
#include "drawingimporter/motionwriter.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace kinovar {

namespace {

// At most this many kinds are named in the reason; more end in "...".
constexpr size_t kMaxKindsNamed = 10;

struct EntityKinds {
    std::vector<std::string> names;  // each once, in the order first met
    bool more = false;               // kinds beyond kMaxKindsNamed were met
    bool drawable = false;           // a kind the walk draws was met
};

std::string_view trimmed(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Letters, digits and "_", with a letter among them ("3DFACE" is a kind,
// "20" is not): guards the list against a file whose lines do not pair up.
bool isKindName(std::string_view s)
{
    bool letter = false;
    for (const char c : s) {
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alpha && !(c >= '0' && c <= '9') && c != '_')
            return false;
        letter = letter || alpha;
    }
    return letter;
}

// The entity kinds of the drawing: the "0" codes of its ENTITIES section,
// or of a file without sections. The file is read as code and value line
// pairs, split as readDxf splits them. VERTEX, SEQEND and ATTRIB
// belong to the polyline or insert before them and are not named.
EntityKinds entityKinds(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    EntityKinds kinds;
    enum class Where { Outside, Entities, OtherSection } where = Where::Outside;
    bool namingSection = false;  // the pair after "0" "SECTION" names it
    bool ended = false;          // "0" "EOF" was met
    std::optional<std::string_view> code;
    forEachDxfLine(bytes, [&](std::string_view line) {
        if (ended)
            return;
        if (!code) {
            code = trimmed(line);
            return;
        }
        const std::string_view value = trimmed(line);
        const bool kindCode = *code == "0";
        if (namingSection) {
            namingSection = false;
            if (*code == "2") {
                where = value == "ENTITIES" ? Where::Entities : Where::OtherSection;
                code.reset();
                return;
            }
        }
        code.reset();
        if (!kindCode)
            return;
        if (value == "SECTION") {
            where = Where::OtherSection;
            namingSection = true;
            return;
        }
        if (value == "ENDSEC") {
            where = Where::Outside;
            return;
        }
        if (value == "EOF") {
            ended = true;
            return;
        }
        if (where == Where::OtherSection || value == "VERTEX" || value == "SEQEND" || value == "ATTRIB" ||
            !isKindName(value))
            return;
        if (isDrawnEntity(value))
            kinds.drawable = true;
        if (std::find(kinds.names.begin(), kinds.names.end(), value) != kinds.names.end())
            return;
        if (kinds.names.size() < kMaxKindsNamed)
            kinds.names.emplace_back(value);
        else
            kinds.more = true;
    });
    return kinds;
}

// The reason for a drawing that gave no vector entry.
std::string nothingToDrawText(std::string_view dxfBytes)
{
    const EntityKinds kinds = entityKinds(dxfBytes);
    std::string found;
    for (const std::string& name : kinds.names)
        found += (found.empty() ? "" : ", ") + name;
    if (kinds.more)
        found += ", ...";
    if (found.empty())
        found = "nothing";
    // Drawable kinds that still gave nothing: a polyline of one vertex, an
    // entity whose last code is missing.
    return std::string(kinds.drawable ? "No complete lines" : "No lines") +
           ", circles, arcs or polylines in the drawing (found: " + found + ").";
}

}  // namespace

DrawingConversion::DrawingConversion(std::string folder, ConversionView* view)
    : folder_(std::move(folder)), view_(view)
{
}

void DrawingConversion::stageText(const std::string& text)
{
    if (view_) {
        view_->setStageText(text);
        view_->repaint();
    }
}

void DrawingConversion::fail(std::string why)
{
    failureText_ = std::move(why);
    // Written whole to a temporary file and renamed, so the GUI never reads
    // half a result.
    writeTextLines(path(kOutputFileName), {kFailHeader, failureText_});
    failed_ = true;
    finished_ = true;
}

bool DrawingConversion::tick()
{
    if (finished_)
        return false;
    try {
        switch (stage_) {
        case 1:
            if (readSetupFile() < 0)
                fail(failureText_);
            break;
        case 2:
            if (loadDxf() < 0)
                fail(failureText_);
            break;
        case 3:
            if (!writeMotionProgram())
                fail(failureText_);
            break;
        default:
            finished_ = true;
            break;
        }
    } catch (const std::bad_alloc&) {
        // A drawing too big for the memory: give the lists back before the
        // failure file is written.
        dxfLines_.clear();
        vectorList_ = {};
        vectorItems_ = {};
        vectorMarks_ = {};
        fail("Not enough memory to convert the DXF file.");
    }
    if (!finished_)
        ++stage_;
    return !finished_;
}

int DrawingConversion::readSetupFile()
{
    stageText("Loading Configuration File...");
    SetupReading r = readImporterSetup(folder_);
    setup_ = r.setup;
    if (!r.ok) {
        failureText_ = r.failure;
        return -1;
    }
    return 1;
}

int DrawingConversion::loadDxf()
{
    const std::string& file = setup_.toolFile;
    if (file.empty()) {
        failureText_ = "No DXF file is named in drawhelper_setup.txt.";
        return -1;
    }
    if (file.find('*') != std::string::npos || !fileExists(file)) {
        failureText_ = "Cannot find DXF file!";
        return -1;
    }
    dxfLines_.clear();
    stageText("Loading DXF File...");
    if (view_) {
        view_->setProgressMaximum(10000);
        view_->setProgressValue(0);
    }
    auto bytes = readFileBytes(file);
    if (!bytes) {
        failureText_ = "Cannot read DXF file!";
        return -1;
    }
    auto progress = [this](size_t) {
        if (view_) {
            view_->setProgressValue(0);
            view_->repaint();
        }
    };
    DxfReading kept = readDxf(std::move(*bytes), kMaxDxfLineLength, progress);
    if (kept.overlongLine) {
        failureText_ = "Cannot read DXF file! Line " + std::to_string(*kept.overlongLine + 1) +
                       " is longer than 32767 characters.";
        return -1;
    }
    dxfLines_ = std::move(kept.lines);
    dxfFirstLine_ = kept.firstLine;
    if (view_)
        view_->setProgressValue(10000);
    stageText("Processing DXF File...");

    convertToVector();
    // The vector list is all the later stages need of the drawing.
    dxfLines_.clear();
    if (!vectorsOk_)
        return -1;
    if (vectorList_.empty()) {
        // The writer would make a program of its head and closing lines only.
        // The kept lines no longer hold the whole file: it is read again for
        // the kinds it names (a failure, so its cost does not matter).
        const auto again = readFileBytes(file);
        failureText_ = nothingToDrawText(again ? *again : std::string());
        return -1;
    }
    stageText("Processing DXF File...");
    draw();
    return drawOk_ ? 1 : -1;
}

void DrawingConversion::convertToVector()
{
    vectorsOk_ = false;
    const RadiusLimit limit = importerRadiusLimit(setup_.modelName, setup_.firmwareVersion);
    VectoriseResult r = vectoriseDxf(dxfLines_, setup_.draw.C, setup_.draw.D, limit);
    if (r.status != VectoriseStatus::ZeroLength) {
        vectorList_ = std::move(r.entries);
        vectorItems_ = std::move(r.items);
    }
    const std::string line = std::to_string(dxfFirstLine_ + r.line + 1);
    switch (r.status) {
    case VectoriseStatus::Complete:
        vectorsOk_ = true;
        return;
    case VectoriseStatus::RadiusStop:
        failureText_ = limit.message;
        return;
    case VectoriseStatus::ZeroLength:
        failureText_ = "Length (D) in screensetup.txt is 0 or missing.";
        return;
    case VectoriseStatus::BadValue:
        failureText_ = "Value in line " + line + " of the DXF file is not a number.";
        return;
    case VectoriseStatus::MissingValue:
        failureText_ = "Value missing after line " + line + " of the DXF file.";
        return;
    case VectoriseStatus::Overflow:
        failureText_ = "Value in line " + line +
                       " of the DXF file is too large in pulses. Reduce the pulse/inch or pulse/mm parameter.";
        return;
    }
}

void DrawingConversion::draw()
{
    drawOk_ = false;
    const DrawSetup& d = setup_.draw;
    const RangeResult r = drawVectorItems(vectorItems_, d.A, d.C, d.D);
    switch (r.status) {
    case RangeStatus::Checked:
        drawOk_ = r.inRange;
        if (!drawOk_)
            failureText_ = kOutOfRange;
        return;
    case RangeStatus::BadScale:
        failureText_ = "Max Stroke Length (A) and Pulses (C) in screensetup.txt must not be 0.";
        return;
    case RangeStatus::BadEntry:
        failureText_ = "Cannot read vector entry " + vectorList_[r.entry] + ".";
        return;
    case RangeStatus::SurfaceOverflow:
        // Far beyond the drawing area.
        failureText_ = kOutOfRange;
        return;
    case RangeStatus::ArcTooLong:
        failureText_ = "Angles of arc " + vectorList_[r.entry] + " are too large.";
        return;
    }
}

std::vector<std::string> DrawingConversion::tempVectorList() const
{
    return markedVectorList(vectorList_, vectorMarks_);
}

std::vector<std::string> DrawingConversion::penFile(const std::string& name) const
{
    const std::string p = path(name);
    if (p.find('*') != std::string::npos || !fileExists(p))
        return {};
    return readTextLines(p).value_or(std::vector<std::string>{});
}

bool DrawingConversion::writeMotionProgram()
{
    stageText("Converting to Vector...");
    // The drawing was vectorised when it was read, with the same settings:
    // walking it again would give the same list.
    if (!vectorsOk_)
        convertToVector();
    if (!vectorsOk_)
        return false;

    MotionSettings settings;
    settings.highSpeed = setup_.draw.H;
    settings.lowSpeed = setup_.draw.L;
    settings.acceleration = setup_.draw.G;
    settings.modelName = setup_.modelName;
    settings.penUp = penFile("penup.txt");
    settings.penDown = penFile("pendown.txt");

    const int count = static_cast<int>(std::min<size_t>(vectorList_.size(), 0x7fffffff));
    auto progress = [this, count](const std::string& phase, size_t position) {
        if (!view_)
            return;
        if (!phase.empty()) {
            view_->setStageText(phase);
            view_->setProgressMaximum(count);
            view_->setProgressValue(0);
            view_->repaint();
        } else {
            view_->setProgressValue(static_cast<int>(std::min<size_t>(position, 0x7fffffff)));
        }
    };
    MotionProgram program = buildMotionText(vectorList_, vectorItems_, settings, progress);
    vectorMarks_ = std::move(program.marks);
    if (!program.ok) {
        failureText_ = program.failure;
        return false;
    }
    // Written whole to a temporary file and renamed, as writeTextLines does.
    if (!writeFileBytes(path(kOutputFileName), program.text)) {
        failureText_ = "Cannot write DXFConversionOut.prg.";
        return false;
    }
    return true;
}

}  // namespace kinovar
