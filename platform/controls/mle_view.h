// What the multi-line entry field shows: its lines laid out in the window (word-wrapped or not,
// as the style says), the part of them in view (the top line and the pels scrolled out on the
// left) with its scroll bars kept in step, and its painting.
//
// The view moves only when asked to: the wheel and the scroll bars leave the cursor where it is,
// a key or a click that moves the cursor brings it into view (ShowCursor).
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/controls/mle_state.h"

namespace pevrold::platform::controls {

// The lines as they are now, laid out again only when the text, the font, the window's size or
// its style changed since.
const MleLayout& LayoutOf(HWND hwnd, MleState& s);

// The line holding the character at `at` (a line's end belongs to it).
std::size_t LineOf(const MleLayout& layout, std::size_t at);
// The pels from the start of line to the character at `at` on it.
LONG XOnLine(HWND hwnd, const MleState& s, const MleLine& line, std::size_t at);
// The character boundary on line nearest x pels from the line's start.
std::size_t NearestOnLine(HWND hwnd, const MleState& s, const MleLine& line, LONG x);
// The character nearest a point of the window. Above or below the lines in view the point falls
// on the line just outside them, so that a drag there scrolls.
std::size_t PositionAt(HWND hwnd, MleState& s, POINTL point);

// The scroll bars the style asks for, made as the field's children (FID_VERTSCROLL and
// FID_HORZSCROLL, owned by the field, which answers their WM_VSCROLL and WM_HSCROLL).
void MakeScrollBars(HWND hwnd, MleState& s, ULONG style);
// After a change of size: the bars in their places, the view kept within the text.
void PlaceScrollBars(HWND hwnd, MleState& s);

// Puts line top at the top and scrolls left pels of the lines out on the left, each kept within
// what the text allows; the bars follow.
void ScrollTo(HWND hwnd, MleState& s, LONG top, LONG left);
// The view kept within the text after the text or the font changed.
void KeepInView(HWND hwnd, MleState& s);
// A scroll bar's command (SB_*), vertical or horizontal, with the thumb's position.
void ScrollByCommand(HWND hwnd, MleState& s, bool vertical, USHORT command, SHORT position);
// Scrolls as little as shows the cursor's line and column.
void ShowCursor(HWND hwnd, MleState& s);
// The first character at the top left of the view.
std::size_t FirstCharInView(HWND hwnd, MleState& s);

void PaintMle(HWND hwnd, MleState& s);

}  // namespace pevrold::platform::controls
