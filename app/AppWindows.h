// The four windows of the program, created at start-up in a fixed order and owned for the
// whole run: the main window, the About box, the load dialog and the palette dialog.
#pragma once

namespace mosaikon {

class TForm1;
class TAboutBox;
class TForm2;
class TForm3;

class AppWindows {
public:
    // Creates TForm1, TAboutBox, TForm2 and TForm3 in this order; each runs its FormCreate.
    // The three modal windows are children of the main window (centred on it, destroyed
    // with it) and stay hidden.
    AppWindows();
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    TForm1* Form1 = nullptr;
    TAboutBox* AboutBox = nullptr;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
};

} // namespace mosaikon
