// What the standard controls paint with: a painting session in RGB colours, presentation-
// parameter colours with their system defaults, and the PM look's bevels, frames and focus marks.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace pevrold::platform::controls {

// WinBeginPaint to WinEndPaint, with the space switched to RGB colours. rect is the whole
// window.
class PaintScope {
  public:
    explicit PaintScope(HWND hwnd);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HPS hps() const { return hps_; }
    const RECTL& rect() const { return rect_; }

  private:
    HPS hps_;
    RECTL rect_{};
};

// A colour of the window's presentation parameters (id as RGB or indexId as an index, inherited
// from its parents), or the system colour sysColor (SYSCLR_*).
ULONG PresColor(HWND hwnd, ULONG id, ULONG indexId, LONG sysColor);
ULONG SysColor(LONG sysColor);

void Fill(HPS hps, const RECTL& r, ULONG rgb);
// A one-pel outline just inside r.
void Outline(HPS hps, const RECTL& r, ULONG rgb);
// Raised (light top and left, dark bottom and right) or sunken, width pels wide, inside r.
void Bevel(HPS hps, const RECTL& r, bool raised, LONG width = 1);
// The dotted rectangle of the focus, just inside r.
void FocusFrame(HPS hps, const RECTL& r, ULONG rgb);
RECTL Inset(const RECTL& r, LONG by);

// A scroll bar's parts along its axis (pels from the left, or from the top when vertical).
struct ScrollGeometry {
    LONG arrow;       // each arrow button's length
    LONG thumbStart;  // the thumb
    LONG thumbEnd;
    LONG length;  // the whole bar
};
ScrollGeometry ScrollGeometryOf(const RECTL& rect, bool vertical, LONG position, LONG first,
                                LONG last);
// What lies at a point of the bar (pels along the axis, as above).
enum class ScrollPart { LineBack, PageBack, Thumb, PageForward, LineForward };
ScrollPart ScrollPartAt(const ScrollGeometry& g, LONG along);
void PaintScrollBar(HPS hps, const RECTL& rect, bool vertical, LONG position, LONG first, LONG last,
                    bool enabled);

// One line of text in r with the DT_* flags, in rgb (greyed when disabled is set).
void Text(HPS hps, const char* text, RECTL r, ULONG rgb, ULONG flags, bool disabled = false);
// The pen position after each prefix of the text in the window's font: widths[i] is the width of
// the first i characters (widths has size() + 1 entries).
std::vector<LONG> PrefixWidths(HWND hwnd, const std::string& text);
// The height of a line of text in the window's font (ascent and descent).
LONG LineHeight(HWND hwnd);
// The width and height the text takes in the window's font.
SIZEL TextExtent(HWND hwnd, const char* text, bool mnemonic);

}  // namespace pevrold::platform::controls
