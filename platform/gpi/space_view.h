// What the drawing calls need of a presentation space, copied out of it under the graphics lock,
// and the canvas they draw on.
//
// The window manager's lock is never taken under the graphics lock, so a call resolves its
// colours (system colours live in the window manager) between taking the view and drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gpi/objects.h"

namespace pevrold::platform::gpi {

struct SpaceView {
    HPS hps = 0;
    HWND hwnd = 0;
    HBITMAP bitmap = 0;
    bool rgbMode = false;
    std::vector<ULONG> colorTable;
    POINTL current{0, 0};
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_BACKGROUND;
    std::string fontName;
    LONG lineType = 0;
    int linePhase = 0;
    bool inArea = false;
};

// False when hps is no space.
bool TakeView(HPS hps, SpaceView& view);
// The RGB value of a colour of the space (an index, an RGB value in RGB mode, SYSCLR_*, CLR_*);
// -1 when the space has no such colour.
LONG ResolveColor(const SpaceView& view, LONG color);
// Runs draw on the space's canvas under the graphics lock; false when the space is gone or has
// nothing to draw on (the desktop, a memory space without a bitmap).
// The objects are passed for reading bitmaps; they are locked already.
bool DrawOn(HPS hps, const std::function<void(Canvas&, Objects&)>& draw);
// Moves the space's current position.
void SetCurrentPosition(HPS hps, POINTL point);
// Runs change on the space itself under the graphics lock; false when hps is no space.
bool ChangeSpace(HPS hps, const std::function<void(PresentationSpace&)>& change);

// A bitmap seen as pixels, for canvases on memory spaces and for reading sources.
class BitmapTarget final : public PixelTarget {
  public:
    explicit BitmapTarget(Bitmap& bitmap) : bitmap_(bitmap) {}
    LONG Width() const override { return bitmap_.cx; }
    LONG Height() const override { return bitmap_.cy; }
    ULONG Get(LONG x, LONG y) const override { return PixelRgb(bitmap_, x, y); }
    void Set(LONG x, LONG y, ULONG rgb) override { SetPixelRgb(bitmap_, x, y, rgb); }

  private:
    Bitmap& bitmap_;
};

}  // namespace pevrold::platform::gpi
