// Points and pixels of the studio's view as the edit tests aim at them, and what changed.
#pragma once

#include "app/ViewWindow.h"
#include "app/studio/StudioWindow.h"
#include "charimage/CellInfo.h"
#include "charimage/LogoEdits.h"
#include "charimage/ViewGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace mosaikon {

// The view point at the middle of output pixel (x, y).
inline QPoint OutputPoint(const StudioWindow& studio, int x, int y) {
    const std::vector<int>& shown = studio.ShownPictures();
    const auto slot = static_cast<std::size_t>(
        std::find(shown.begin(), shown.end(), StudioWindow::kOutput) - shown.begin());
    const ViewSlot& place = studio.Canvas->Layout().places[slot];
    const auto middle = [](int s, int length, int view) {
        return (ToView(s, length, view) + ToView(s + 1, length, view)) / 2;
    };
    return {place.left + middle(x, 320, place.width), place.top + middle(y, 200, place.height)};
}

// A pixel of a cell whose character other cells share, showing another colour than the
// cell's own; none of the cells `avoid` names.
inline std::array<int, 2> SharedPixel(const C64CharImage& image, const std::set<int>& avoid = {}) {
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (image.CountUses(image.ScreenCodes[static_cast<std::size_t>(cell)]) < 2 ||
            avoid.count(cell))
            continue;
        const int own = PaintColourCode(image, cell, PaintColour::Own);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int px = (cell % 40) * 8 + x;
                const int py = (cell / 40) * 8 + y;
                if (PaintColourCode(image, cell, PaintColourAt(image, px, py)) != own)
                    return {px, py};
            }
    }
    return {-1, -1};
}

// The cells whose pixels differ between two output pictures.
inline std::set<int> ChangedCells(const Picture& a, const Picture& b) {
    std::set<int> cells;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (a.ScanLine(y)[x] != b.ScanLine(y)[x])
                cells.insert(CellAtPixel(x, y));
    return cells;
}

inline std::array<std::uint8_t, kPrgFileSize> PrgOf(const C64CharImage& image) {
    C64CharImage copy = image;
    return copy.BuildPrgImage();
}

// A drag of the left button along the output pixels, the button held down between them.
inline void DragPaint(StudioWindow& studio, std::span<const std::array<int, 2>> path) {
    QTest::mousePress(studio.Canvas, Qt::LeftButton, Qt::NoModifier,
                      OutputPoint(studio, path.front()[0], path.front()[1]));
    for (std::size_t i = 1; i < path.size(); ++i) {
        const QPoint to = OutputPoint(studio, path[i][0], path[i][1]);
        QMouseEvent move(QEvent::MouseMove, to, studio.Canvas->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(studio.Canvas, &move);
    }
    QTest::mouseRelease(studio.Canvas, Qt::LeftButton, Qt::NoModifier,
                        OutputPoint(studio, path.back()[0], path.back()[1]));
}

} // namespace mosaikon
