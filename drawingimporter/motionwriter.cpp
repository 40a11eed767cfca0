#include "drawingimporter/motionwriter.h"

#include "common/dxf/vectorentry.h"
#include "common/util/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace kinovar {

namespace {

const char kPenUp[] = "GOSUB 1 '***Pen Up";
const char kPenDown[] = "GOSUB 2 '***Pen Down";

bool shortForms(const std::string& model) { return model == "KVR-KQ7-SA" || model == "KVR-KN7-SA"; }

std::string move(const std::string& x, const std::string& y) { return "X" + x + "Y" + y; }

// Start points of the lines and circles, each with the ascending positions
// of the entries that start there: the chain's "first later entry, not yet
// written, that starts at the current point" is one look-up. The positions
// lie grouped by point in one array of 32-bit numbers (no tree nodes to
// chase); a written entry is passed over by a link to the next one, set
// when a look-up first meets it and shortened as it is followed, so a
// look-up never walks the same written entries twice. A point is found
// through a hash table of 32-bit point numbers; the points, and so their
// groups, are numbered in the order their first entries come in the list,
// so the grouping writes near where it last wrote, and a chain, which mostly
// moves on through the list, looks near where it last looked.
class StartIndex {
public:
    using Point = std::pair<double, double>;
    // Entry i of n starts at startOf(i) (an optional Point; none for an
    // entry that is no line or circle).
    template <typename StartOf>
    void build(size_t n, StartOf&& startOf)
    {
        if (n >= kNone)
            throw std::bad_alloc();  // far beyond any memory: a list entry alone takes 32 bytes
        // A table of at least twice as many slots as entries (so as points).
        shift_ = 63;
        while (shift_ > 1 && (size_t{1} << (64 - shift_)) < 2 * n)
            --shift_;
        table_.assign(size_t{1} << (64 - shift_), kNone);
        // First each entry's point, counting the entries of each point.
        std::vector<uint32_t> pointOf(n, kNone);
        size_t m = 0;
        for (size_t i = 0; i < n; ++i) {
            const std::optional<Point> start = startOf(i);
            if (!start)
                continue;
            const Point p = norm(*start);
            uint32_t& slot = slotFor(p);
            if (slot == kNone) {
                slot = static_cast<uint32_t>(points_.size());
                points_.push_back({p, 0, 0});
            }
            ++points_[slot].end;
            pointOf[i] = slot;
            ++m;
        }
        // Then each point's place in the grouped array; a group's end
        // counts up from its begin as its positions are put in.
        uint32_t at = 0;
        for (PointRun& r : points_) {
            const uint32_t count = r.end;
            r.begin = r.end = at;
            at += count;
        }
        positions_.resize(m);
        for (size_t i = 0; i < n; ++i)
            if (pointOf[i] != kNone)
                positions_[points_[pointOf[i]].end++] = static_cast<uint32_t>(i);
        link_.resize(m + 1);
        for (size_t k = 0; k < link_.size(); ++k)
            link_[k] = static_cast<uint32_t>(k);
    }
    // The first position after `after` that starts at p and that
    // written[position] is 0 for (entries once written stay written).
    std::optional<size_t> next(Point p, size_t after, const std::vector<uint32_t>& written)
    {
        if (points_.empty())
            return std::nullopt;
        const uint32_t id = slotFor(norm(p));
        if (id == kNone)
            return std::nullopt;
        const PointRun& run = points_[id];
        const uint32_t* const group = positions_.data();
        size_t k = static_cast<size_t>(std::upper_bound(group + run.begin, group + run.end, after) - group);
        while (k < run.end) {
            k = alive(k);
            if (k >= run.end)
                break;
            if (written[positions_[k]] == 0)
                return positions_[k];
            link_[k] = static_cast<uint32_t>(k + 1);
        }
        return std::nullopt;
    }

private:
    // The positions of one point: positions_[begin] up to positions_[end].
    struct PointRun {
        Point p;
        uint32_t begin, end;
    };
    static constexpr uint32_t kNone = static_cast<uint32_t>(-1);
    // -0 and 0 compare equal, so they share a key.
    static Point norm(Point p) { return {p.first + 0.0, p.second + 0.0}; }
    // A normalised point's home slot: points that compare equal have the
    // same bits (the values are numbers, never NaN).
    size_t hash(const Point& p) const
    {
        uint64_t x, y;
        std::memcpy(&x, &p.first, sizeof x);
        std::memcpy(&y, &p.second, sizeof y);
        uint64_t h = (x ^ (y * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
        return static_cast<size_t>((h * 0x94D049BB133111EBu) >> shift_);
    }
    // The table slot that holds q's point number, or the empty slot where
    // it would go.
    uint32_t& slotFor(const Point& q)
    {
        for (size_t h = hash(q);; h = (h + 1) & (table_.size() - 1)) {
            uint32_t& slot = table_[h];
            if (slot == kNone || points_[slot].p == q)
                return slot;
        }
    }
    // The first place at or after k not passed over (link_.size() - 1 when none).
    size_t alive(size_t k)
    {
        size_t root = k;
        while (link_[root] != root)
            root = link_[root];
        while (link_[k] != root) {
            const size_t next = link_[k];
            link_[k] = static_cast<uint32_t>(root);
            k = next;
        }
        return root;
    }
    std::vector<PointRun> points_;  // in the order their first entries come
    std::vector<uint32_t> table_;   // point numbers by hash; kNone is empty
    std::vector<uint32_t> positions_;  // the entries' positions, grouped by point
    std::vector<uint32_t> link_;       // k itself while not passed over, else onwards
    int shift_ = 63;                   // 64 less the table's size in bits
};

class Writer {
public:
    // The lines go into out_.text, each ended by CR LF.
    // items: the list's entries already read, one for one; when they are
    // not, the writer reads them itself.
    Writer(const std::vector<std::string>& list, const std::vector<VectorItem>& items, const MotionSettings& s,
           const WriterProgress& p)
        : list_(list), s_(s), progress_(p), items_(&items)
    {
    }
    MotionProgram run();

private:
    bool fail(const std::string& why)
    {
        out_.ok = false;
        out_.failure = why;
        return false;
    }
    std::optional<std::string> whole(double v, size_t i)
    {
        auto r = roundHalfEven32(v);
        if (!r) {
            fail("Numbers of " + list_[i] + " are too large for a motion program.");
            return std::nullopt;
        }
        return std::to_string(*r);
    }
    void phase(const char* text)
    {
        if (progress_)
            progress_(text, 0);
    }
    void position(size_t i)
    {
        if (progress_ && (i & 1023) == 0)
            progress_(std::string(), i);
    }
    void emit(std::string_view line)
    {
        out_.text += line;
        out_.text += "\r\n";
    }
    // "X" x "Y" y; into the text without strings of its own.
    void emitMove(double x, double y)
    {
        std::string& t = out_.text;
        t += 'X';
        appendNumber(t, x);
        t += 'Y';
        appendNumber(t, y);
        t += "\r\n";
    }
    // Entry i is of the kind and not yet written.
    bool open(size_t i, char kind) const
    {
        return out_.marks[i] == 0 && !list_[i].empty() && list_[i][0] == kind;
    }
    void mark(size_t i) { ++out_.marks[i]; }
    // The first entry after pos, not yet written, that starts at the
    // current point. A drawing's chains mostly run on from one entry to the
    // next, so the entry right after pos is tried before the index.
    std::optional<size_t> nextInChain(size_t pos)
    {
        const size_t k = pos + 1;
        if (k < list_.size() && out_.marks[k] == 0 && !list_[k].empty()) {
            const VectorItem& it = (*items_)[k];
            const char kind = list_[k][0];
            if ((kind == 'L' && it.kind == VectorKind::Line && it.v[0] == curX_ && it.v[1] == curY_) ||
                (kind == 'C' && it.kind == VectorKind::Circle && it.v[0] - it.v[2] == curX_ && it.v[1] == curY_))
                return k;
        }
        return starts_.next({curX_, curY_}, pos, out_.marks);
    }
    bool phases();
    void penUp()
    {
        if (penDown_)
            emit(kPenUp);
    }
    bool linesPhase();
    bool circlesPhase();
    bool arcsPhase();

    const std::vector<std::string>& list_;
    const MotionSettings& s_;
    const WriterProgress& progress_;
    MotionProgram out_;
    const std::vector<VectorItem>* items_;
    std::vector<VectorItem> read_;  // the items when none were given
    StartIndex starts_;
    bool penDown_ = false;
    double curX_ = 0, curY_ = 0;
};

bool Writer::linesPhase()
{
    phase("Processing Lines...");
    const size_t n = list_.size();
    for (size_t i = 0; i < n; ++i) {
        position(i);
        if (!open(i, 'L'))
            continue;
        const double* v = (*items_)[i].v;
        if (!(penDown_ && v[0] == curX_ && v[1] == curY_)) {
            penUp();
            emitMove(v[0], v[1]);
            emit(kPenDown);
            penDown_ = true;
        }
        emitMove(v[2], v[3]);
        mark(i);
        curX_ = v[2];
        curY_ = v[3];
        // The chain: one pass over the later entries, in order.
        size_t pos = i;
        while (auto j = nextInChain(pos)) {
            pos = *j;
            const VectorItem& it = (*items_)[pos];
            if (it.kind == VectorKind::Line) {
                emitMove(it.v[2], it.v[3]);
                curX_ = it.v[2];
                curY_ = it.v[3];
            } else {
                emit(circleStatement(s_.modelName, formatNumber(it.v[0]), formatNumber(it.v[1])));
            }
            mark(pos);
        }
    }
    return true;
}

bool Writer::circlesPhase()
{
    phase("Processing Circles...");
    for (size_t i = 0; i < list_.size(); ++i) {
        position(i);
        if (!open(i, 'C'))
            continue;
        const double* v = (*items_)[i].v;
        const auto sx = whole(v[0] - v[2], i), sy = whole(v[1], i);
        const auto cx = whole(v[0], i), cy = whole(v[1], i);
        if (!sx || !sy || !cx || !cy)
            return false;
        penUp();
        emit(move(*sx, *sy));
        emit(kPenDown);
        penDown_ = true;
        emit(circleStatement(s_.modelName, *cx, *cy));
        mark(i);
    }
    return true;
}

bool Writer::arcsPhase()
{
    phase("Processing Arcs...");
    for (size_t i = 0; i < list_.size(); ++i) {
        position(i);
        if (!open(i, 'A'))
            continue;
        const double* v = (*items_)[i].v;
        const double xc = v[0], yc = v[1], r = v[2];
        const double start = v[3] * 3.1416 / 180;
        auto k = roundHalfEven32((180 - v[4]) * 1000);
        if (!k)
            return fail("Numbers of " + list_[i] + " are too large for a motion program.");
        const auto sx = whole(xc + r * std::cos(start), i), sy = whole(yc + r * std::sin(start), i);
        const auto cx = whole(xc, i), cy = whole(yc, i);
        if (!sx || !sy || !cx || !cy)
            return false;
        penUp();
        emit(move(*sx, *sy));
        emit(kPenDown);
        penDown_ = true;
        emit(arcStatement(s_.modelName, *cx, *cy, std::to_string(*k == 0 ? 360000 : *k)));
        mark(i);
    }
    return true;
}

MotionProgram Writer::run()
{
    phases();
    return std::move(out_);
}

bool Writer::phases()
{
    phase("Counting List...");
    const size_t n = list_.size();
    out_.marks.assign(n, 0);
    // An entry writes at most four lines (pen up, move, pen down, the
    // stroke). Room for them all at once: the list is never moved while it
    // grows, and untouched room costs no memory.
    const size_t lines = 4 * n + 32 + s_.penUp.size() + s_.penDown.size();
    out_.text.reserve(lines * 24);
    if (items_->size() != n) {
        // An entry without a kind keeps a default item that is never used.
        read_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!vectorKind(list_[i]))
                continue;
            const auto item = parseVectorEntry(list_[i]);
            if (!item)
                return fail("Cannot read vector entry " + list_[i] + ".");
            read_[i] = *item;
        }
        items_ = &read_;
    }
    starts_.build(n, [this](size_t i) -> std::optional<StartIndex::Point> {
        if (!vectorKind(list_[i]))
            return std::nullopt;
        const VectorItem& item = (*items_)[i];
        const double* v = item.v;
        if (item.kind == VectorKind::Line)
            return StartIndex::Point{v[0], v[1]};
        if (item.kind == VectorKind::Circle)
            return StartIndex::Point{v[0] - v[2], v[1]};
        return std::nullopt;
    });

    emit("'******SET SPEED************");
    emit("HSPD=" + formatNumber(s_.highSpeed));
    emit("LSPD=" + formatNumber(s_.lowSpeed));
    emit("ACC=" + formatNumber(s_.acceleration));
    emit(kPenUp);
    emit("X0Y0 '***Go to start position");

    if (!linesPhase() || !circlesPhase() || !arcsPhase())
        return false;

    phase("Wrapping Up...");
    emit(kPenUp);
    emit("X0Y0");
    emit("END");
    emit("'***************************");
    emit("SUB 1 '***Pen Up");
    for (const auto& l : s_.penUp)
        if (!l.empty())
            emit(" " + l);
    emit(" V1=0");
    emit("ENDSUB");
    emit("'***************************");
    emit("SUB 2 '***Pen Down");
    for (const auto& l : s_.penDown)
        if (!l.empty())
            emit(" " + l);
    emit(" V1=1");
    emit("ENDSUB");
    return true;
}

}  // namespace

std::string circleStatement(const std::string& modelName, const std::string& x, const std::string& y)
{
    return (shortForms(modelName) ? "CIRP" : "CIRXYP") + x + ":" + y;
}

std::string arcStatement(const std::string& modelName, const std::string& x, const std::string& y,
                         const std::string& arcNumber)
{
    return (shortForms(modelName) ? "ARCN" : "ARCXYN") + x + ":" + y + ":" + arcNumber;
}

MotionProgram buildMotionText(const std::vector<std::string>& vectorList, const std::vector<VectorItem>& items,
                              const MotionSettings& settings, const WriterProgress& progress)
{
    return Writer(vectorList, items, settings, progress).run();
}

std::vector<std::string> markedVectorList(const std::vector<std::string>& list, const std::vector<uint32_t>& marks)
{
    if (marks.size() != list.size())
        return {};
    std::vector<std::string> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(std::string(marks[i], '*') + list[i]);
    return out;
}

}  // namespace kinovar
