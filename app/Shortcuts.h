// The keyboard shortcuts of the main window's commands.
#pragma once

namespace mosaikon {

class TForm1;

// Ctrl+O Load, Ctrl+S Save PRG, Ctrl+B Save BMP, F1 About. A shortcut works only while its
// button is enabled, as a click does, and is named in the button's tool tip after its hint.
void InstallShortcuts(TForm1& form);

} // namespace mosaikon
