// Drawing calls: colours, positions, lines, boxes, pels, bitmaps and pointers.
#include "platform/gpi/drawing.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "platform/gpi/objects.h"
#include "platform/gpi/space_view.h"
#include "platform/gpi/surfaces.h"

namespace pevrold::platform::gpi {

// Carries out drawing calls on what a presentation space is tied to: a window's surface, a
// selected bitmap, or nothing. A typical call copies the space's state with TakeView, resolves its
// colours, and does the pel work inside DrawOn; ChangeSpace stores a new position, line phase or
// area state. Each of these helpers takes the objects mutex, which is not recursive, so a callback
// must not call another that does. SurfaceLocked instead expects the mutex to be held, and swaps a
// surface of the wrong size for a new one marked wholly dirty. Lines inside an area are collected
// until GpiEndArea fills them.
Surface& SurfaceLocked(Objects& objects, HWND top, SIZEL size) {
    auto& slot = objects.surfaces[top];
    if (slot == nullptr || slot->Width() != size.cx || slot->Height() != size.cy) {
        slot = std::make_unique<Surface>(size.cx, size.cy);
        slot->MarkDirty(RECTL{0, 0, size.cx, size.cy});
    }
    return *slot;
}

// The callback runs with the mutex held, so the surface cannot be dropped or replaced under it. It
// must not keep the reference afterwards. Unlike drawing, this does not create a missing surface
// but returns false.
bool WithSurface(HWND top, const std::function<void(Surface&)>& use) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    auto it = objects.surfaces.find(top);
    if (it == objects.surfaces.end()) {
        return false;
    }
    use(*it->second);
    return true;
}

void DropSurface(HWND top) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    objects.surfaces.erase(top);
}

// Copies the attributes out, so the caller can work without the lock. The view is a snapshot:
// later changes to the space do not reach it, and the space may be gone by the time the caller
// draws.
bool TakeView(HPS hps, SpaceView& view) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    const PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return false;
    }
    view.hps = hps;
    view.hwnd = space->hwnd;
    view.bitmap = space->bitmap;
    view.rgbMode = space->rgbMode;
    view.colorTable = space->colorTable;
    view.current = space->current;
    view.color = space->color;
    view.backColor = space->backColor;
    auto logical = space->logicalFonts.find(space->charSet);
    // A logical font registered for the current character set takes precedence over the space's
    // own font name.
    view.fontName = logical != space->logicalFonts.end() ? logical->second : space->fontName;
    view.lineType = space->lineType;
    view.linePhase = space->linePhase;
    view.inArea = space->inArea;
    return true;
}

// Turns a colour value into 0xRRGGBB, or -1 when the space cannot show it. The special negative
// values are handled before the mode is looked at, so they work with and without a colour table.
// Otherwise the value is itself the colour in RGB mode and an index in table mode: with 16 entries
// 15 is looked up and 16 gives -1.
LONG ResolveColor(const SpaceView& view, LONG color) {
    if (color >= -50 && color <= -10) {
        return SystemColor(color);
    }
    switch (color) {
        case CLR_WHITE:
        case CLR_FALSE:
            return 0xFFFFFF;
        case CLR_BLACK:
        case CLR_TRUE:
            return 0x000000;
        case CLR_DEFAULT:
            return SystemColor(SYSCLR_WINDOWTEXT);
        default:
            break;
    }
    if (color < 0) {
        return -1;
    }
    if (view.rgbMode) {
        return color <= 0xFFFFFF ? color : -1;
    }
    return static_cast<std::size_t>(color) < view.colorTable.size()
               ? static_cast<LONG>(view.colorTable[static_cast<std::size_t>(color)])
               : -1;
}

// Returns whether the space exists, not whether anything was drawn. A caller that needs to know
// must set a flag inside its callback, as WinDrawBitmap does. The callback receives the Objects
// because the mutex is held and it may look up handles directly.
bool DrawOn(HPS hps, const std::function<void(Canvas&, Objects&)>& draw) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return false;
    }
    // The window's surface is preferred to a bitmap. Asking for it here also creates it on first
    // use, or anew after the size has changed.
    if (space->top != 0) {
        Surface& surface = SurfaceLocked(objects, space->top, space->topSize);
        Canvas canvas(surface, space->origin, space->clip);
        draw(canvas, objects);
        return true;
    }
    if (Bitmap* bitmap = objects.bitmaps.Find(space->bitmap)) {
        BitmapTarget target(*bitmap);
        // A bitmap has no window offset or clip region, so the origin is 0,0 and the clip is the
        // whole bitmap.
        Canvas canvas(target, POINTL{0, 0}, Region(RECTL{0, 0, bitmap->cx, bitmap->cy}));
        draw(canvas, objects);
        return true;
    }
    return true;  // the desktop and spaces without a device take drawing and keep nothing
}

void SetCurrentPosition(HPS hps, POINTL point) {
    ChangeSpace(hps, [&](PresentationSpace& space) { space.current = point; });
}

// The change runs under the mutex, so several fields can be set as one step. It returns false,
// without calling change, when the handle is unknown.
bool ChangeSpace(HPS hps, const std::function<void(PresentationSpace&)>& change) {
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return false;
    }
    change(*space);
    return true;
}

}  // namespace pevrold::platform::gpi

using namespace pevrold::platform;
using namespace pevrold::platform::gpi;

namespace {

// A line type's dash pattern: the lowest bit first, one bit a pel.
struct DashPattern {
    // The defaults mean a solid line, and Lines looks for exactly these all-ones bits to choose
    // the plain line routine.
    std::uint32_t bits = ~0U;
    int length = 1;
};

// On and off runs, in pels, from the first.
DashPattern Runs(std::initializer_list<int> runs) {
    DashPattern pattern{0, 0};
    bool on = true;
    for (const int run : runs) {
        for (int i = 0; i < run; ++i, ++pattern.length) {
            pattern.bits |= (on ? 1U : 0U) << pattern.length;
        }
        on = !on;
    }
    return pattern;
}

DashPattern PatternOf(LONG lineType) {
    switch (lineType) {
        case LINETYPE_DOT:
            return Runs({1, 2});
        case LINETYPE_SHORTDASH:
            return Runs({4, 4});
        case LINETYPE_DASHDOT:
            return Runs({6, 2, 1, 2});
        case LINETYPE_DOUBLEDOT:
            return Runs({1, 1, 1, 3});
        case LINETYPE_LONGDASH:
            return Runs({8, 4});
        case LINETYPE_DASHDOUBLEDOT:
            return Runs({6, 2, 1, 2, 1, 2});
        case LINETYPE_INVISIBLE:
            // No bit is on, so the line is walked without drawing a pel, while the current
            // position still moves on.
            return DashPattern{0, 1};
        case LINETYPE_ALTERNATE:
            return Runs({1, 1});
        default:
            return DashPattern{};
    }
}

// Lines through the points from the current position: drawn in the line type, or, within an
// area, added to its figure. The last point becomes current.
LONG Lines(HPS hps, const POINTL* points, LONG count) {
    SpaceView view;
    if (points == nullptr || count < 0 || !TakeView(hps, view)) {
        return GPI_ERROR;
    }
    if (count == 0) {
        return GPI_OK;
    }
    const POINTL last = points[count - 1];
    if (view.inArea) {
        ChangeSpace(hps, [&](PresentationSpace& space) {
            // The first line of a figure has to begin at the current position, so that point is
            // put in first. After a GpiMove within the area the figure already holds its starting
            // point.
            if (space.figures.empty() || space.figures.back().empty()) {
                space.figures.emplace_back(1, space.current);
            }
            space.figures.back().insert(space.figures.back().end(), points, points + count);
            space.current = last;
        });
        return GPI_OK;
    }
    const auto rgb = static_cast<ULONG>(ResolveColor(view, view.color));
    const DashPattern pattern = PatternOf(view.lineType);
    // The dash phase carries over from one segment to the next and, through the space, from one
    // call to the next. A polyline drawn in pieces thus keeps an even pattern until GpiMove or
    // GpiSetLineType resets it.
    int phase = view.linePhase;
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        POINTL from = view.current;
        for (LONG i = 0; i < count; ++i) {
            if (pattern.bits == ~0U) {
                canvas.Line(from, points[i], rgb);
            } else {
                phase =
                    canvas.PatternedLine(from, points[i], rgb, pattern.bits, pattern.length, phase);
            }
            from = points[i];
        }
    });
    ChangeSpace(hps, [&](PresentationSpace& space) {
        space.current = last;
        space.linePhase = phase;
    });
    return GPI_OK;
}

// Sets a colour attribute of the space after checking that the space can show it.
BOOL SetColorAttribute(HPS hps, LONG color, bool foreground) {
    SpaceView view;
    if (!TakeView(hps, view) || ResolveColor(view, color) < 0) {
        return FALSE;
    }
    Objects& objects = TheObjects();
    std::lock_guard<std::mutex> lock(objects.mutex);
    PresentationSpace* space = objects.spaces.Find(hps);
    if (space == nullptr) {
        return FALSE;
    }
    (foreground ? space->color : space->backColor) = color;
    return TRUE;
}

// Makes a rectangle from two corners in either order. The + 1 turns inclusive points into
// exclusive upper limits: (2,3) and (5,1) give 2,1 to 6,4.
RECTL BoxOf(POINTL a, POINTL b) {
    return RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                 std::max(a.y, b.y) + 1};
}

// A raster operation on one source and destination pel.
ULONG Rop(LONG rop, ULONG src, ULONG dst) {
    switch (rop) {
        case ROP_SRCPAINT:
            return src | dst;
        case ROP_SRCAND:
            return src & dst;
        case ROP_SRCINVERT:
            return (src ^ dst) & 0xFFFFFF;
        case ROP_NOTSRCCOPY:
            return ~src & 0xFFFFFF;
        case ROP_ZERO:
            return 0;
        case ROP_ONE:
            return 0xFFFFFF;
        case ROP_DSTINVERT:
            return ~dst & 0xFFFFFF;
        default:
            return src;
    }
}

bool IsKnownRop(LONG rop) {
    switch (rop) {
        case ROP_SRCCOPY:
        case ROP_SRCPAINT:
        case ROP_SRCAND:
        case ROP_SRCINVERT:
        case ROP_NOTSRCCOPY:
        case ROP_ZERO:
        case ROP_ONE:
        case ROP_DSTINVERT:
            return true;
        default:
            return false;
    }
}

// Copies src (a rectangle of the bitmap, exclusive upper right) to dst on the canvas, scaling by
// the nearest pel when the sizes differ. map turns a source colour into the colour drawn, or
// returns false to leave the destination pel alone.
template <typename Map>
void CopyPels(Canvas& canvas, const Bitmap& bitmap, RECTL src, RECTL dst, Map map) {
    // Keeps source reads inside the bitmap, since PixelRgb does not check its coordinates.
    src = Intersection(src, RECTL{0, 0, bitmap.cx, bitmap.cy});
    const LONG scx = src.xRight - src.xLeft;
    const LONG scy = src.yTop - src.yBottom;
    const LONG dcx = dst.xRight - dst.xLeft;
    const LONG dcy = dst.yTop - dst.yBottom;
    if (scx <= 0 || scy <= 0 || dcx <= 0 || dcy <= 0) {
        return;
    }
    // Only visible pels are walked, but the source position below is still measured from the edge
    // of dst, so clipping hides part of the image without shifting it.
    const RECTL visible = Intersection(dst, canvas.ClipBounds());
    for (LONG y = visible.yBottom; y < visible.yTop; ++y) {
        // Dividing after multiplying spreads the pels evenly: 2 source rows over 4 target rows
        // give 0, 0, 1, 1. The product is formed in long long so that large sizes do not overflow,
        // and as y stays below dst.yTop the result stays below src.yTop.
        const LONG sy =
            src.yBottom + static_cast<LONG>((static_cast<long long>(y - dst.yBottom) * scy) / dcy);
        for (LONG x = visible.xLeft; x < visible.xRight; ++x) {
            const LONG sx =
                src.xLeft + static_cast<LONG>((static_cast<long long>(x - dst.xLeft) * scx) / dcx);
            ULONG out = 0;
            if (map(PixelRgb(bitmap, sx, sy), canvas.Get(x, y), sx, sy, out)) {
                canvas.Put(x, y, out);
            }
        }
    }
}

}  // namespace

BOOL GpiSetColor(HPS hps, LONG lColor) {
    return SetColorAttribute(hps, lColor, true);
}

LONG GpiQueryColor(HPS hps) {
    SpaceView view;
    return TakeView(hps, view) ? view.color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    return SetColorAttribute(hps, lColor, false);
}

LONG GpiQueryBackColor(HPS hps) {
    SpaceView view;
    return TakeView(hps, view) ? view.backColor : CLR_ERROR;
}

BOOL GpiMove(HPS hps, PPOINTL pptlPoint) {
    if (pptlPoint == nullptr) {
        return FALSE;
    }
    const POINTL to = *pptlPoint;
    // Within an area a move closes the figure drawn so far and begins the next one there.
    return ChangeSpace(hps,
                       [&](PresentationSpace& space) {
                           space.current = to;
                           // A line begun at a new place starts its dash pattern from the
                           // beginning.
                           space.linePhase = 0;
                           if (space.inArea) {
                               space.figures.emplace_back(1, to);
                           }
                       })
               ? TRUE
               : FALSE;
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    SpaceView view;
    if (pptlPoint == nullptr || !TakeView(hps, view)) {
        return FALSE;
    }
    *pptlPoint = view.current;
    return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL pptlPoint) {
    return Lines(hps, pptlPoint, 1);
}

LONG GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints) {
    return Lines(hps, aptlPoints, lCount);
}

BOOL GpiSetLineType(HPS hps, LONG lLineType) {
    // This range test depends on the line type constants being consecutive.
    if (lLineType < LINETYPE_DEFAULT || lLineType > LINETYPE_ALTERNATE) {
        return FALSE;
    }
    return ChangeSpace(hps,
                       [&](PresentationSpace& space) {
                           space.lineType = lLineType;
                           space.linePhase = 0;
                       })
               ? TRUE
               : FALSE;
}

LONG GpiQueryLineType(HPS hps) {
    SpaceView view;
    return TakeView(hps, view) ? view.lineType : GPI_ERROR;
}

// Areas do not nest: a second begin returns FALSE and leaves the open area, its options and its
// figures as they were.
BOOL GpiBeginArea(HPS hps, ULONG flOptions) {
    bool begun = false;
    ChangeSpace(hps, [&](PresentationSpace& space) {
        if (!space.inArea) {
            space.inArea = true;
            space.areaOptions = flOptions;
            space.figures.clear();
            begun = true;
        }
    });
    return begun ? TRUE : FALSE;
}

// Takes the figures out and closes the area in one locked step. That has to come before the
// boundary is drawn, because Lines would otherwise add the outline to the area instead of drawing
// it.
LONG GpiEndArea(HPS hps) {
    bool open = false;
    ULONG options = 0;
    std::vector<std::vector<POINTL>> figures;
    ChangeSpace(hps, [&](PresentationSpace& space) {
        open = space.inArea;
        options = space.areaOptions;
        figures.swap(space.figures);
        space.inArea = false;
    });
    SpaceView view;
    if (!open || !TakeView(hps, view)) {
        return GPI_ERROR;
    }
    // A figure of one point, such as two moves in a row leave behind, encloses nothing and has no
    // outline to draw.
    std::erase_if(figures, [](const std::vector<POINTL>& figure) { return figure.size() < 2; });
    const auto rgb = static_cast<ULONG>(ResolveColor(view, view.color));
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        canvas.FillPolygon(figures, (options & BA_WINDING) != 0, rgb);
    });
    // The outline follows the fill so that it stays visible on top.
    if (options & BA_BOUNDARY) {
        for (std::vector<POINTL>& figure : figures) {
            const POINTL start = figure.front();
            figure.push_back(start);  // closed
            SetCurrentPosition(hps, start);
            // The start point is the current position, so the call begins with the second point. A
            // triangle A, B, C is stored as A, B, C, A, and Lines gets the 3 points B, C, A. The
            // current position ends on the start of the last figure.
            Lines(hps, figure.data() + 1, static_cast<LONG>(figure.size() - 1));
        }
    }
    return GPI_OK;
}

// Draws between the current position and the given point, which then becomes current. The fill and
// outline controls are tested as separate bits, so the combined control does both, fill first. The
// box is drawn at once even within an area.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG, LONG) {
    SpaceView view;
    if (pptlPoint == nullptr || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL ||
        !TakeView(hps, view)) {
        return GPI_ERROR;
    }
    const auto rgb = static_cast<ULONG>(ResolveColor(view, view.color));
    const RECTL box = BoxOf(view.current, *pptlPoint);
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        if (lControl & DRO_FILL) {
            canvas.FillRect(box, rgb);
        }
        if (lControl & DRO_OUTLINE) {
            // BoxOf gives exclusive limits, so the right and top edges lie one pel inside them: a
            // box of 2,1 to 6,4 has its edges at x = 5 and y = 3.
            const LONG r = box.xRight - 1;
            const LONG t = box.yTop - 1;
            canvas.Line({box.xLeft, box.yBottom}, {r, box.yBottom}, rgb);
            canvas.Line({box.xLeft, t}, {r, t}, rgb);
            canvas.Line({box.xLeft, box.yBottom}, {box.xLeft, t}, rgb);
            canvas.Line({r, box.yBottom}, {r, t}, rgb);
        }
    });
    SetCurrentPosition(hps, *pptlPoint);
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, PPOINTL pptlPoint) {
    SpaceView view;
    if (pptlPoint == nullptr || !TakeView(hps, view)) {
        return GPI_ERROR;
    }
    const auto rgb = static_cast<ULONG>(ResolveColor(view, view.color));
    DrawOn(hps, [&](Canvas& canvas, Objects&) { canvas.Point(pptlPoint->x, pptlPoint->y, rgb); });
    return GPI_OK;
}

// The error value is set beforehand and stays when the handle is unknown, the space has nothing to
// draw on, or the point is clipped away.
LONG GpiQueryPel(HPS hps, PPOINTL pptlPoint) {
    LONG pel = CLR_ERROR;
    if (pptlPoint == nullptr) {
        return pel;
    }
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        if (canvas.Visible(pptlPoint->x, pptlPoint->y)) {
            pel = static_cast<LONG>(canvas.Get(pptlPoint->x, pptlPoint->y));
        }
    });
    return pel;
}

BOOL GpiErase(HPS hps) {
    SpaceView view;
    if (!TakeView(hps, view)) {
        return FALSE;
    }
    const auto rgb = static_cast<ULONG>(ResolveColor(view, view.backColor));
    // Erases to the clip bounds with the space's background colour, not to a fixed one.
    DrawOn(hps, [&](Canvas& canvas, Objects&) { canvas.FillRect(canvas.ClipBounds(), rgb); });
    return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    SpaceView view;
    if (prcl == nullptr || !TakeView(hps, view)) {
        return FALSE;
    }
    // A colour the space cannot show is refused here, before the cast to unsigned would turn -1
    // into a large value. The space's own colour attributes stay unchanged.
    const LONG rgb = ResolveColor(view, lColor);
    if (rgb < 0) {
        return FALSE;
    }
    const RECTL rect = *prcl;
    DrawOn(hps, [&](Canvas& canvas, Objects&) { canvas.FillRect(rect, static_cast<ULONG>(rgb)); });
    return TRUE;
}

BOOL WinInvertRect(HPS hps, PRECTL prcl) {
    SpaceView view;
    if (prcl == nullptr || !TakeView(hps, view)) {
        return FALSE;
    }
    const RECTL rect = *prcl;
    DrawOn(hps, [&](Canvas& canvas, Objects&) {
        const RECTL visible = Intersection(rect, canvas.ClipBounds());
        for (LONG y = visible.yBottom; y < visible.yTop; ++y) {
            for (LONG x = visible.xLeft; x < visible.xRight; ++x) {
                // Works on the pels already there: 0x0000FF becomes 0xFFFF00, and the same step
                // applied to that value gives 0x0000FF again.
                canvas.Put(x, y, ~canvas.Get(x, y) & 0xFFFFFF);
            }
        }
    });
    return TRUE;
}

// Returns TRUE once the bitmap is found, even when clipping leaves nothing of it to see. The two
// colours matter only to 1-bit bitmaps; others are drawn in their own colours.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                   LONG clrBack, ULONG fl) {
    SpaceView view;
    if (pptlDst == nullptr || !TakeView(hpsDst, view)) {
        return FALSE;
    }
    LONG fore = ResolveColor(view, (fl & DBM_IMAGEATTRS) ? view.color : clrFore);
    LONG back = ResolveColor(view, (fl & DBM_IMAGEATTRS) ? view.backColor : clrBack);
    // Colours that do not resolve fall back to black on white, so the bitmap is still drawn.
    fore = fore < 0 ? 0 : fore;
    back = back < 0 ? 0xFFFFFF : back;
    bool drawn = false;
    // With DBM_STRETCH the caller's pointer leads to a whole rectangle, not just a point, so it is
    // read as one only when that flag is set.
    const RECTL stretchTo =
        (fl & DBM_STRETCH) ? *reinterpret_cast<const RECTL*>(pptlDst) : RECTL{0, 0, 0, 0};
    DrawOn(hpsDst, [&](Canvas& canvas, Objects& objects) {
        // Looked up inside the callback, under the same lock as the drawing, so the bitmap cannot
        // be deleted while its pels are read.
        const Bitmap* bitmap = objects.bitmaps.Find(hbm);
        if (bitmap == nullptr) {
            return;
        }
        drawn = true;
        const RECTL src = pwrcSrc != nullptr ? *pwrcSrc : RECTL{0, 0, bitmap->cx, bitmap->cy};
        RECTL dst = stretchTo;
        if ((fl & DBM_STRETCH) == 0) {
            dst = RECTL{pptlDst->x, pptlDst->y, pptlDst->x + (src.xRight - src.xLeft),
                        pptlDst->y + (src.yTop - src.yBottom)};
        }
        const bool mono = bitmap->bitCount == 1;
        CopyPels(canvas, *bitmap, src, dst, [&](ULONG rgb, ULONG, LONG sx, LONG sy, ULONG& out) {
            if (mono) {
                // The bit, not its palette colour, picks foreground or background.
                const std::size_t offset = static_cast<std::size_t>(sy) * RowBytes(1, bitmap->cx) +
                                           static_cast<std::size_t>(sx / 8);
                // The leftmost pel is the highest bit, as in PixelRgb: sx = 10 is bit 7 - 2 = 5 of
                // byte 1 in the row.
                const bool set = (bitmap->bits[offset] >> (7 - sx % 8)) & 1;
                out = static_cast<ULONG>(set ? fore : back);
            } else {
                out = rgb;
            }
            if (fl & DBM_INVERT) {
                out = ~out & 0xFFFFFF;
            }
            // Halftoned (a disabled look): every other pel leaves what is beneath.
            return (fl & DBM_HALFTONE) == 0 || ((sx + sy) & 1) == 0;
        });
    });
    return drawn ? TRUE : FALSE;
}

// The first two points are the target's corners, and the third is the source's lower left. A
// fourth point gives the source its own size and so scales the copy. The result becomes GPI_OK
// only inside the callback, so a target that keeps no drawing reports GPI_ERROR.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG cPoints, PPOINTL aptlPoints, LONG lRop, ULONG) {
    if (aptlPoints == nullptr || (cPoints != 3 && cPoints != 4) || !IsKnownRop(lRop)) {
        return GPI_ERROR;
    }
    HBITMAP source = 0;
    {
        // The block ends the lock before DrawOn takes the same mutex. Only the handle is carried
        // across, and it is looked up again there.
        Objects& objects = TheObjects();
        std::lock_guard<std::mutex> lock(objects.mutex);
        const PresentationSpace* space = objects.spaces.Find(hpsSource);
        if (space == nullptr) {
            return GPI_ERROR;
        }
        source = space->bitmap;
    }
    const RECTL dst{aptlPoints[0].x, aptlPoints[0].y, aptlPoints[1].x, aptlPoints[1].y};
    // With three points the source takes the target's size: a target of 10,20 to 110,70 and a
    // source point of 5,5 give 5,5 to 105,55.
    RECTL src{aptlPoints[2].x, aptlPoints[2].y, aptlPoints[2].x + (dst.xRight - dst.xLeft),
              aptlPoints[2].y + (dst.yTop - dst.yBottom)};
    if (cPoints == 4) {
        src.xRight = aptlPoints[3].x;
        src.yTop = aptlPoints[3].y;
    }
    LONG result = GPI_ERROR;
    DrawOn(hpsTarget, [&](Canvas& canvas, Objects& objects) {
        const Bitmap* bitmap = objects.bitmaps.Find(source);
        if (bitmap == nullptr) {
            return;
        }
        // A bitmap copied onto itself reads from a copy.
        const Bitmap copy = *bitmap;
        CopyPels(canvas, copy, src, dst, [&](ULONG s, ULONG d, LONG, LONG, ULONG& out) {
            out = Rop(lRop, s, d);
            return true;
        });
        result = GPI_OK;
    });
    return result;
}

namespace pevrold::platform::gpi {

// Icons and pointers: where the AND mask (the upper half of the 1-bit bitmap) is 0 the image is
// drawn; where it is 1 the screen shows through, inverted where the XOR mask is 1. Drawn at
// cx by cy pels (0: the image's own size), each pel taken from the nearest of the image's.
BOOL DrawPointerSized(HPS hps, LONG x, LONG y, HPOINTER hptr, LONG cx, LONG cy, ULONG fs) {
    SpaceView view;
    if (!TakeView(hps, view)) {
        return FALSE;
    }
    bool drawn = false;
    DrawOn(hps, [&](Canvas& canvas, Objects& objects) {
        const Pointer* pointer = objects.pointers.Find(hptr);
        if (pointer == nullptr) {
            return;
        }
        // The mini form is used only if the pointer has a mini mask, and its colour bitmap then
        // comes from the mini set as well, so the two images match.
        const bool mini = (fs & DP_MINI) && pointer->info.hbmMiniPointer != 0;
        const Bitmap* mask =
            objects.bitmaps.Find(mini ? pointer->info.hbmMiniPointer : pointer->info.hbmPointer);
        const Bitmap* color =
            objects.bitmaps.Find(mini ? pointer->info.hbmMiniColor : pointer->info.hbmColor);
        // The mask holds two images one above the other, so it needs at least two rows. A mask of
        // 32 by 64 describes a 32 by 32 image.
        if (mask == nullptr || mask->cy < 2) {
            return;
        }
        drawn = true;
        const LONG imageCx = mask->cx;
        const LONG imageCy = mask->cy / 2;
        // Asked for its mini form without having one, the pointer is drawn at half its size.
        const LONG half = (fs & DP_MINI) && !mini ? 2 : 1;
        // A size given by the caller overrides the halving.
        const LONG outCx = cx > 0 ? cx : imageCx / half;
        const LONG outCy = cy > 0 ? cy : imageCy / half;
        auto bit = [&](LONG px, LONG py) {
            const std::size_t offset = static_cast<std::size_t>(py) * RowBytes(1, mask->cx) +
                                       static_cast<std::size_t>(px / 8);
            return ((mask->bits[offset] >> (7 - px % 8)) & 1) != 0;
        };
        for (LONG oy = 0; oy < outCy; ++oy) {
            // Scales by whole-number division, as CopyPels does: a 32-pel image drawn at 16 takes
            // its row 10 for output row 5.
            const LONG py = oy * imageCy / outCy;
            for (LONG ox = 0; ox < outCx; ++ox) {
                const LONG px = ox * imageCx / outCx;
                // The AND bit is found imageCy rows above the XOR bit of the same pel.
                const bool andBit = bit(px, py + imageCy);
                const bool xorBit = bit(px, py);
                ULONG out;
                if (!andBit) {
                    // A colour bitmap smaller than the mask is not read beyond its edges. Such
                    // pels, and pointers without a colour bitmap, take black or white from the XOR
                    // bit.
                    if (color != nullptr && px < color->cx && py < color->cy) {
                        out = PixelRgb(*color, px, py);
                    } else {
                        out = xorBit ? 0xFFFFFF : 0x000000;
                    }
                } else if (xorBit) {
                    out = ~canvas.Get(x + ox, y + oy) & 0xFFFFFF;
                } else {
                    continue;
                }
                // This also turns back pels that already show the inverted screen, so under
                // DP_INVERTED they come out as the screen's own colour.
                if (fs & DP_INVERTED) {
                    out = ~out & 0xFFFFFF;
                }
                // The checkerboard follows output positions, so it stays one pel fine at any drawn
                // size. In WinDrawBitmap it follows source positions and grows with the image.
                if ((fs & DP_HALFTONED) && ((ox + oy) & 1)) {
                    continue;
                }
                canvas.Put(x + ox, y + oy, out);
            }
        }
    });
    return drawn ? TRUE : FALSE;
}

}  // namespace pevrold::platform::gpi

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs) {
    return pevrold::platform::gpi::DrawPointerSized(hps, x, y, hptr, 0, 0, fs);
}
