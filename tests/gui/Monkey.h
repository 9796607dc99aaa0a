// A seeded random user for the four windows: clicks, double clicks, drags, wheel turns, key
// presses and typed text on whatever window is on top, with the real message boxes and modal
// dialogs, file dialogs answered with real pictures, broken files and palette files. After
// every event it checks what must always hold: the controls are in a state the workflow can
// reach, a saveable charset has at most 256 characters, saved files have their exact sizes.
// In the studio it works the edit mode on purpose (strokes, picks, the cell inspector, the
// enlarged character, merges, locks) and the history (bursts of Undo and Redo between changes
// of the panel), and checks that the logo shown is the edit engine's, that the locked cells
// come through a new run as they were, and now and then that undoing every edit and doing
// them all again gives the same program file.
#pragma once

#include <QString>

#include <cstdint>

namespace mosaikon::monkey {

struct Options {
    std::uint64_t seed = 1;
    long long maxEvents = 0; // 0: no limit
    double seconds = 0;      // 0: no limit
    // Also the slow hostile pictures (bombs that take seconds to refuse).
    bool heavyFiles = false;
    // Keep away from the palette grid (no clicks into it, no keys while it has the focus).
    bool avoidGrid = false;
    // Mostly the studio: opened as Ctrl+T opens it whenever none is open, and the window on
    // top most of the time.
    bool studio = false;
    int watchdogSeconds = 120;
    QString photosDir;
    QString hostileDir;
};

struct Result {
    long long events = 0;
    long long studioEvents = 0; // with a studio as the window acted on
    long long editEvents = 0;   // of those, with the studio in its edit mode
    bool ok = true;
    QString fault;
};

// Runs in the calling thread's event loop; QApplication must exist.
Result Run(const Options& options);

} // namespace mosaikon::monkey
