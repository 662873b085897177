// The software rasteriser: regions of rectangles, pixel targets and the drawing primitives the
// GPI calls are made of.
//
// Coordinates are PM's throughout (origin at the lower left, y up); rectangles include their left
// and bottom edges and exclude their right and top ones. A target stores its rows top down, as
// hosts and image files expect, and turns y around itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/rect.h"
#include "platform/base/types.h"

namespace pevrold::platform::gpi {

// A set of pels as disjoint rectangles.
class Region {
  public:
    Region() = default;
    explicit Region(const RECTL& r);
    void Intersect(const RECTL& r);
    void Subtract(const RECTL& r);
    bool Empty() const { return rects_.empty(); }
    RECTL Bounds() const;
    const std::vector<RECTL>& Rects() const { return rects_; }

  private:
    std::vector<RECTL> rects_;
};

// Where pixels go: the RGBA surface of a top-level window, or a bitmap of a memory space.
class PixelTarget {
  public:
    virtual ~PixelTarget() = default;
    virtual LONG Width() const = 0;
    virtual LONG Height() const = 0;
    // Colours are 0x00RRGGBB. The point is inside the target.
    virtual ULONG Get(LONG x, LONG y) const = 0;
    virtual void Set(LONG x, LONG y, ULONG rgb) = 0;
    // A rectangle already clipped to the target.
    virtual void Fill(const RECTL& r, ULONG rgb);
};

// The pixels of a top-level window (0x00RRGGBB, rows top down) and what changed since they were
// last shown.
class Surface final : public PixelTarget {
  public:
    Surface() = default;
    Surface(LONG cx, LONG cy);
    LONG Width() const override { return cx_; }
    LONG Height() const override { return cy_; }
    ULONG Get(LONG x, LONG y) const override { return pixels_[Index(x, y)]; }
    void Set(LONG x, LONG y, ULONG rgb) override { pixels_[Index(x, y)] = rgb; }
    void Fill(const RECTL& r, ULONG rgb) override;
    // The row at host row index (0 = top).
    const std::uint32_t* Row(LONG hostRow) const { return pixels_.data() + hostRow * cx_; }

    void MarkDirty(const RECTL& r);
    // The changed area since the last call, merged into one rectangle per overlapping group.
    std::vector<RECTL> TakeDirty();

  private:
    std::size_t Index(LONG x, LONG y) const {
        return static_cast<std::size_t>(cy_ - 1 - y) * static_cast<std::size_t>(cx_) +
               static_cast<std::size_t>(x);
    }
    static constexpr std::size_t kMostDirty = 64;
    LONG cx_ = 0;
    LONG cy_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<RECTL> dirty_;
};

// Drawing on a target through a clip region, in coordinates moved by an origin (a window's place
// inside its top-level window). Every primitive stays inside the clip.
class Canvas {
  public:
    Canvas(PixelTarget& target, POINTL origin, Region clip);

    void FillRect(RECTL r, ULONG rgb);
    // A one-pel line including both ends.
    void Line(POINTL from, POINTL to, ULONG rgb);
    // A one-pel line through a dash pattern: bit i of the pattern's length bits (the lowest
    // first) says whether the i-th pel along the line is drawn. phase is the bit the line starts
    // at; the one after its last pel is returned, so that connected lines carry the pattern on.
    int PatternedLine(POINTL from, POINTL to, ULONG rgb, std::uint32_t pattern, int length,
                      int phase);
    // Fills the inside of closed figures (each closed from its last point back to its first):
    // the pels whose centres lie inside, by the even-odd rule, or with winding by the non-zero
    // winding rule. A pel on a figure's left or bottom edge is inside, one on its right or top
    // edge is not, so that figures sharing an edge never fill a pel twice.
    void FillPolygon(const std::vector<std::vector<POINTL>>& figures, bool winding, ULONG rgb);
    void Point(LONG x, LONG y, ULONG rgb);
    // Blends rgb in by an 8-bit coverage mask of width x height rows, the first row at the top,
    // its top left pel at (left, top) in PM coordinates (so the rows go downwards from top).
    void Blend(LONG left, LONG top, LONG width, LONG height, LONG pitch,
               const unsigned char* coverage, ULONG rgb);
    ULONG Get(LONG x, LONG y) const;  // a point outside the target reads black
    void Put(LONG x, LONG y, ULONG rgb) { Point(x, y, rgb); }
    // The clip's bounding rectangle in the canvas's coordinates.
    RECTL ClipBounds() const;
    bool Visible(LONG x, LONG y) const;

  private:
    void Touch(const RECTL& targetRect);
    PixelTarget& target_;
    POINTL origin_;
    Region clip_;
};

}  // namespace pevrold::platform::gpi
