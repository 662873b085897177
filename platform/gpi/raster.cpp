// The software rasteriser.
#include "platform/gpi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace pevrold::platform::gpi {

// Turns drawing calls into pels: a Canvas shifts canvas coordinates by its origin, cuts the shape
// to its clip Region and writes what is left to a PixelTarget. FillRect and Point are the two ways
// most shapes reach the target; lines and polygons are broken down into them, while Blend writes
// its mixed pels itself. Writing to a Surface does not record a change; the Canvas does that
// afterwards through Touch, and TakeDirty later hands the collected rectangles over and forgets
// them. Region keeps no empty rectangle, which is why Empty can simply look at the list.
Region::Region(const RECTL& r) {
    if (!IsEmpty(r)) {
        rects_.push_back(r);
    }
}

// Parts of disjoint rectangles stay disjoint, so the region needs no tidying afterwards.
void Region::Intersect(const RECTL& r) {
    std::vector<RECTL> kept;
    for (const RECTL& own : rects_) {
        const RECTL part = Intersection(own, r);
        if (!IsEmpty(part)) {
            kept.push_back(part);
        }
    }
    rects_ = std::move(kept);
}

// Each rectangle minus r leaves up to four: the bands below and above r across the whole width,
// and the pieces left and right of r within its height.
void Region::Subtract(const RECTL& r) {
    if (IsEmpty(r)) {
        return;
    }
    std::vector<RECTL> kept;
    for (const RECTL& own : rects_) {
        const RECTL cut = Intersection(own, r);
        if (IsEmpty(cut)) {
            kept.push_back(own);
            continue;
        }
        // For example, (0,0)-(10,10) minus (2,3)-(5,6) leaves (0,0)-(10,3), (0,6)-(10,10),
        // (0,3)-(2,6) and (5,3)-(10,6): 30 + 40 + 6 + 15 = 91 pels, the 100 less the 9 cut out.
        // Using cut rather than r keeps the pieces within own.
        const RECTL pieces[4] = {
            {own.xLeft, own.yBottom, own.xRight, cut.yBottom},
            {own.xLeft, cut.yTop, own.xRight, own.yTop},
            {own.xLeft, cut.yBottom, cut.xLeft, cut.yTop},
            {cut.xRight, cut.yBottom, own.xRight, cut.yTop},
        };
        for (const RECTL& piece : pieces) {
            if (!IsEmpty(piece)) {
                kept.push_back(piece);
            }
        }
    }
    rects_ = std::move(kept);
}

RECTL Region::Bounds() const {
    RECTL bounds{0, 0, 0, 0};
    for (const RECTL& r : rects_) {
        bounds = Union(bounds, r);
    }
    return bounds;
}

// The general way, one virtual Set per pel; Surface overrides it with whole-row fills.
void PixelTarget::Fill(const RECTL& r, ULONG rgb) {
    for (LONG y = r.yBottom; y < r.yTop; ++y) {
        for (LONG x = r.xLeft; x < r.xRight; ++x) {
            Set(x, y, rgb);
        }
    }
}

// Negative sizes become 0 before the multiplication, which would otherwise turn them into huge
// unsigned counts. The members are declared in this order, so cx_ and cy_ are ready when pixels_
// is sized.
Surface::Surface(LONG cx, LONG cy)
    : cx_(std::max(cx, 0)),
      cy_(std::max(cy, 0)),
      pixels_(static_cast<std::size_t>(cx_) * static_cast<std::size_t>(cy_), 0) {}

// Nothing is checked here: r must already lie inside the surface, as it does when it comes through
// a Canvas clip.
void Surface::Fill(const RECTL& r, ULONG rgb) {
    for (LONG y = r.yBottom; y < r.yTop; ++y) {
        std::uint32_t* row = pixels_.data() + Index(0, y);
        std::fill(row + r.xLeft, row + r.xRight, rgb);
    }
}

void Surface::MarkDirty(const RECTL& r) {
    const RECTL inside = Intersection(r, RECTL{0, 0, cx_, cy_});
    if (IsEmpty(inside)) {
        return;
    }
    // A surface nothing shows for a while (the headless display's, or a window the host keeps
    // hidden) is painted again and again: what changed is kept short, a rectangle that lies in
    // one already kept adds nothing, and past kMostDirty they all become their bounds.
    for (const RECTL& kept : dirty_) {
        if (kept.xLeft <= inside.xLeft && kept.yBottom <= inside.yBottom &&
            kept.xRight >= inside.xRight && kept.yTop >= inside.yTop) {
            return;
        }
    }
    // With 64 rectangles kept, the next one not already covered collapses the list to a single
    // rectangle, so the scan above stays short.
    if (dirty_.size() >= kMostDirty) {
        RECTL bounds = inside;
        for (const RECTL& kept : dirty_) {
            bounds = Union(bounds, kept);
        }
        dirty_.assign(1, bounds);
        return;
    }
    dirty_.push_back(inside);
}

std::vector<RECTL> Surface::TakeDirty() {
    // Rectangles that overlap or touch become their bounding rectangle, until none do.
    std::vector<RECTL> merged;
    for (const RECTL& r : dirty_) {
        RECTL current = r;
        bool grew = true;
        // A grown rectangle may now reach one that was passed over before, so the search starts
        // again after each merge. The erase also invalidates the iterator, hence the break.
        while (grew) {
            grew = false;
            for (auto it = merged.begin(); it != merged.end(); ++it) {
                // The comparisons include equality, so rectangles sharing only an edge or a corner
                // merge too.
                if (it->xLeft <= current.xRight && current.xLeft <= it->xRight &&
                    it->yBottom <= current.yTop && current.yBottom <= it->yTop) {
                    current = Union(current, *it);
                    merged.erase(it);
                    grew = true;
                    break;
                }
            }
        }
        merged.push_back(current);
    }
    dirty_.clear();
    return merged;
}

Canvas::Canvas(PixelTarget& target, POINTL origin, Region clip)
    : target_(target), origin_(origin), clip_(std::move(clip)) {
    // The clip is in target coordinates, not moved by the origin. Cutting it to the target's size
    // here is what lets the drawing methods call Set and Fill without bounds checks.
    clip_.Intersect(RECTL{0, 0, target.Width(), target.Height()});
}

// Takes target coordinates. Targets other than a Surface keep no record of changes.
void Canvas::Touch(const RECTL& targetRect) {
    if (auto* surface = dynamic_cast<Surface*>(&target_)) {
        surface->MarkDirty(targetRect);
    }
}

void Canvas::FillRect(RECTL r, ULONG rgb) {
    r = Offset(r, origin_.x, origin_.y);
    RECTL touched{0, 0, 0, 0};
    // The clip's rectangles are disjoint, so no pel is filled twice; the parts are reported as one
    // bounding rectangle.
    for (const RECTL& c : clip_.Rects()) {
        const RECTL part = Intersection(r, c);
        if (!IsEmpty(part)) {
            target_.Fill(part, rgb & 0xFFFFFF);
            touched = Union(touched, part);
        }
    }
    if (!IsEmpty(touched)) {
        Touch(touched);
    }
}

bool Canvas::Visible(LONG x, LONG y) const {
    x += origin_.x;
    y += origin_.y;
    for (const RECTL& c : clip_.Rects()) {
        if (x >= c.xLeft && x < c.xRight && y >= c.yBottom && y < c.yTop) {
            return true;
        }
    }
    return false;
}

void Canvas::Point(LONG x, LONG y, ULONG rgb) {
    if (Visible(x, y)) {
        // Visible adds the origin to its own copies, so it has to be added again here.
        target_.Set(x + origin_.x, y + origin_.y, rgb & 0xFFFFFF);
        Touch(RECTL{x + origin_.x, y + origin_.y, x + origin_.x + 1, y + origin_.y + 1});
    }
}

ULONG Canvas::Get(LONG x, LONG y) const {
    x += origin_.x;
    y += origin_.y;
    // Checked against the target, not the clip, so a clipped pel can still be read.
    if (x < 0 || y < 0 || x >= target_.Width() || y >= target_.Height()) {
        return 0;
    }
    return target_.Get(x, y);
}

void Canvas::Line(POINTL from, POINTL to, ULONG rgb) {
    if (from.x == to.x || from.y == to.y) {  // the common case, as one rectangle
        // The right and top edges are excluded, so 1 is added to take in both ends: (2,5) to (6,5)
        // becomes (2,5)-(7,6), five pels. Equal ends give one pel.
        FillRect(RECTL{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                       std::max(from.y, to.y) + 1},
                 rgb);
        return;
    }
    PatternedLine(from, to, rgb, 1U, 1, 0);  // a pattern of one drawn pel: solid
}

int Canvas::PatternedLine(POINTL from, POINTL to, ULONG rgb, std::uint32_t pattern, int length,
                          int phase) {
    // At most 32 keeps the shift below within the pattern's bits, and at least 1 avoids a
    // remainder by zero.
    length = std::clamp(length, 1, 32);
    // The remainder of a negative number is negative in C++, so length is added: phase -1 of 8
    // becomes 7.
    phase = ((phase % length) + length) % length;
    // Bresenham, over every pel of the longer axis.
    LONG x = from.x;
    LONG y = from.y;
    const LONG dx = std::abs(to.x - from.x);
    const LONG dy = -std::abs(to.y - from.y);
    const LONG sx = from.x < to.x ? 1 : -1;
    const LONG sy = from.y < to.y ? 1 : -1;
    long error = static_cast<long>(dx) + dy;
    for (;;) {
        if ((pattern >> phase) & 1U) {
            Point(x, y, rgb);
        }
        // The phase moves on for gaps and clipped pels as well, so clipping never shifts the
        // dashes.
        phase = (phase + 1) % length;
        if (x == to.x && y == to.y) {
            return phase;
        }
        // Both tests use the error from before either step. From (0,0) to (3,1), dx is 3, dy is -1
        // and the error starts at 2; the pels are (0,0), (1,0), (2,1) and (3,1).
        const long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void Canvas::FillPolygon(const std::vector<std::vector<POINTL>>& figures, bool winding, ULONG rgb) {
    struct Edge {
        double x0, y0, x1, y1;
        int direction;  // +1 upwards, -1 downwards
    };
    std::vector<Edge> edges;
    LONG bottom = std::numeric_limits<LONG>::max();
    LONG top = std::numeric_limits<LONG>::min();
    for (const std::vector<POINTL>& figure : figures) {
        for (std::size_t i = 0; i < figure.size(); ++i) {
            const POINTL a = figure[i];
            const POINTL b = figure[(i + 1) % figure.size()];
            bottom = std::min({bottom, a.y, b.y});
            top = std::max({top, a.y, b.y});
            if (a.y == b.y) {
                continue;  // a horizontal edge crosses no row's centre line
            }
            edges.push_back(Edge{static_cast<double>(a.x), static_cast<double>(a.y),
                                 static_cast<double>(b.x), static_cast<double>(b.y),
                                 a.y < b.y ? 1 : -1});
        }
    }
    if (edges.empty()) {
        return;
    }
    // Only the rows the clip can show are scanned.
    const RECTL clip = ClipBounds();
    bottom = std::max(bottom, clip.yBottom);
    top = std::min(top, clip.yTop - 1);
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = bottom; y <= top; ++y) {
        // Pels and points share their coordinates: a row's centre line is y itself, and a pel
        // x lies inside where x is within a span.
        crossings.clear();
        const double row = static_cast<double>(y);
        for (const Edge& e : edges) {
            const double low = std::min(e.y0, e.y1);
            const double high = std::max(e.y0, e.y1);
            // Half open, so a corner where one edge ends and the next goes on upwards counts once,
            // not twice. It also leaves out a figure's top row.
            if (row >= low && row < high) {
                // The division is by a nonzero height, since horizontal edges were left out above.
                const double x = e.x0 + (row - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
                crossings.emplace_back(x, e.direction);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int inside = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Even-odd counts crossings and fills after an odd number; winding sums directions and
            // fills while the sum is not 0, whichever way round the figure runs.
            inside += winding ? crossings[i].second : 1;
            const bool filled = winding ? inside != 0 : inside % 2 == 1;
            if (!filled) {
                continue;
            }
            // Rounding both ends up keeps a left edge and drops a right one: 2.0 to 5.0 fills pels
            // 2, 3 and 4, and 2.3 to 4.6 fills 3 and 4.
            const auto left = static_cast<LONG>(std::ceil(crossings[i].first));
            const auto right = static_cast<LONG>(std::ceil(crossings[i + 1].first));
            if (left < right) {
                FillRect(RECTL{left, y, right, y + 1}, rgb);
            }
        }
    }
}

void Canvas::Blend(LONG left, LONG top, LONG width, LONG height, LONG pitch,
                   const unsigned char* coverage, ULONG rgb) {
    RECTL touched{0, 0, 0, 0};
    for (LONG row = 0; row < height; ++row) {
        const LONG y = top - row;
        for (LONG col = 0; col < width; ++col) {
            const unsigned alpha = coverage[row * pitch + col];
            // Pels without coverage are neither written nor counted as touched.
            if (alpha == 0 || !Visible(left + col, y)) {
                continue;
            }
            const LONG tx = left + col + origin_.x;
            const LONG ty = y + origin_.y;
            ULONG out = rgb & 0xFFFFFF;
            if (alpha < 255) {
                const ULONG under = target_.Get(tx, ty);
                out = 0;
                for (int shift : {0, 8, 16}) {
                    const unsigned a = (rgb >> shift) & 0xFF;
                    const unsigned b = (under >> shift) & 0xFF;
                    // Adding 127 rounds to the nearest value: 201 over 0 at alpha 100 is 20100 /
                    // 255, about 78.8, and gives 79.
                    const unsigned mixed = (a * alpha + b * (255 - alpha) + 127) / 255;
                    out |= static_cast<ULONG>(mixed) << shift;
                }
            }
            target_.Set(tx, ty, out);
            touched = Union(touched, RECTL{tx, ty, tx + 1, ty + 1});
        }
    }
    if (!IsEmpty(touched)) {
        Touch(touched);
    }
}

RECTL Canvas::ClipBounds() const {
    // Undoes the origin shift, so that FillPolygon can compare the result with its figures' rows.
    return Offset(clip_.Bounds(), -origin_.x, -origin_.y);
}

}  // namespace pevrold::platform::gpi
