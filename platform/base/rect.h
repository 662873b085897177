// Rectangles as every layer uses them: PM's coordinates (origin at the lower left, y up), each
// rectangle including its left and bottom edges and excluding its right and top ones.
#pragma once

#include <algorithm>

#include "platform/base/types.h"

namespace pevrold::platform {

inline bool IsEmpty(const RECTL& r) {
    return r.xLeft >= r.xRight || r.yBottom >= r.yTop;
}

// The common part; {0, 0, 0, 0} when there is none.
inline RECTL Intersection(const RECTL& a, const RECTL& b) {
    const RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
                  std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    return IsEmpty(r) ? RECTL{0, 0, 0, 0} : r;
}

// The bounding rectangle; an empty side is ignored.
inline RECTL Union(const RECTL& a, const RECTL& b) {
    if (IsEmpty(a)) {
        return b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom),
                 std::max(a.xRight, b.xRight), std::max(a.yTop, b.yTop)};
}

inline RECTL Offset(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

}  // namespace pevrold::platform
