// Window placement in the surfaces of top-level windows.
#include "platform/wm/placement.h"

#include <mutex>

#include "platform/wm/state.h"

namespace pevrold::platform::wm {
namespace {

// The right and top edges are the origin plus the size: a 50 by 30 window at (10, 10) gives {10,
// 10, 60, 40}.
RECTL RectOf(const Window& w, POINTL origin) {
    return RECTL{origin.x, origin.y, origin.x + w.cx, origin.y + w.cy};
}

}  // namespace

bool QueryPlacement(HWND hwnd, Placement& out) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    if (window == nullptr || window->hwnd == state.desktop || window->hwnd == state.object) {
        return false;
    }
    // The chain from the window up to its top-level window.
    std::vector<Window*> chain{window};
    // A window whose chain of parents breaks off, or runs into the object window, is refused here,
    // before anything is written to out.
    while (chain.back()->parent != state.desktop) {
        Window* parent = state.Find(chain.back()->parent);
        if (parent == nullptr || parent->hwnd == state.object) {
            return false;
        }
        chain.push_back(parent);
    }
    Window& top = *chain.back();
    out.top = top.hwnd;
    out.topSize = SIZEL{top.cx, top.cy};
    // Origins in top-level coordinates, from the top down; each window clips to its parent.
    POINTL origin{0, 0};
    out.clip = gpi::Region(RECTL{0, 0, top.cx, top.cy});
    // The walk starts below the top-level window, since surface coordinates begin at that window's
    // own corner. With a child at (10, 10) sized 50 by 30 and its child at (40, 5) sized 30 by 10,
    // the origin becomes (50, 15) and the rectangle {50, 15, 80, 25} is cut to {50, 15, 60, 25}.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        origin.x += (*it)->x;
        origin.y += (*it)->y;
        // Once emptied the clip stays empty, as the later steps can do no more than intersect or
        // subtract; the origin is still worked out to the end.
        if (((*it)->style & WS_VISIBLE) == 0) {
            out.clip = gpi::Region();
        }
        out.clip.Intersect(RectOf(**it, origin));
    }
    out.origin = origin;
    if (window->style & WS_CLIPCHILDREN) {
        for (HWND child : window->children) {
            Window* c = state.Find(child);
            if (c != nullptr && (c->style & WS_VISIBLE)) {
                out.clip.Subtract(RECTL{origin.x + c->x, origin.y + c->y, origin.x + c->x + c->cx,
                                        origin.y + c->y + c->cy});
            }
        }
    }
    // The parent was found while the chain was built and the lock is still held, so it is used
    // without a null test. Siblings are placed relative to the parent, hence the step back from
    // the window's origin to the parent's.
    if ((window->style & WS_CLIPSIBLINGS) && window != &top) {
        Window* parent = state.Find(window->parent);
        const POINTL parentOrigin{origin.x - window->x, origin.y - window->y};
        for (HWND sibling : parent->children) {
            if (sibling == window->hwnd) {
                break;  // the rest are behind it
            }
            Window* s = state.Find(sibling);
            if (s != nullptr && (s->style & WS_VISIBLE)) {
                out.clip.Subtract(RECTL{parentOrigin.x + s->x, parentOrigin.y + s->y,
                                        parentOrigin.x + s->x + s->cx,
                                        parentOrigin.y + s->y + s->cy});
            }
        }
    }
    return true;
}

std::vector<HWND> TopLevelWindows() {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<HWND> shown;
    if (Window* desktop = state.Find(state.desktop)) {
        // Children are linked front to back, so going through them in reverse gives the painting
        // order.
        for (auto it = desktop->children.rbegin(); it != desktop->children.rend(); ++it) {
            Window* w = state.Find(*it);
            if (w != nullptr && (w->style & WS_VISIBLE)) {
                shown.push_back(w->hwnd);
            }
        }
    }
    return shown;
}

HWND TopLevelOf(HWND hwnd) {
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = state.Find(hwnd);
    // The walk ends at the window whose parent is the desktop, or with null when a parent can't be
    // found.
    while (window != nullptr && window->parent != state.desktop) {
        window = state.Find(window->parent);
    }
    return window != nullptr ? window->hwnd : 0;
}

}  // namespace pevrold::platform::wm
