#pragma once
// The forms give positions and sizes in the original layout units; at 96 dpi
// about 4.57 of them make a pixel horizontally and 4 vertically.

#include <QRect>
#include <QSize>

namespace rt {
constexpr int unitsToPxX(int u) { return (u * 100 + 228) / 457; }
constexpr int unitsToPxY(int u) { return (u + 2) / 4; }
inline QRect unitsRect(int x, int y, int w, int h) {
    return QRect(unitsToPxX(x), unitsToPxY(y), unitsToPxX(w), unitsToPxY(h));
}
inline QSize unitsSize(int w, int h) { return QSize(unitsToPxX(w), unitsToPxY(h)); }
// Pixels back to layout units, for forms that place controls by their size.
constexpr int pxToUnitsX(int px) { return (px * 457 + 50) / 100; }
constexpr int pxToUnitsY(int px) { return px * 4; }
} // namespace rt
