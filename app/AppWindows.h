// The four windows of the program, owned for the whole run: the main window, made at start-up,
// and the About box, the load dialog and the palette dialog, each made when it is first asked
// for (they are hidden until then, and making them is a noticeable part of the start).
#pragma once

#include <functional>
#include <utility>

namespace mosaikon {

class TForm1;
class TAboutBox;
class TForm2;
class TForm3;

// A window made by its maker on first use; it reads like a pointer to the window.
template <class Window> class WindowOnDemand {
public:
    explicit WindowOnDemand(std::function<Window*()> make) : make_(std::move(make)) {}

    Window* get() const {
        if (!window_)
            window_ = make_();
        return window_;
    }
    bool Made() const { return window_ != nullptr; }

    operator Window*() const { return get(); }
    Window* operator->() const { return get(); }
    Window& operator*() const { return *get(); }

private:
    std::function<Window*()> make_;
    mutable Window* window_ = nullptr;
};

class AppWindows {
public:
    // Sets the program's icon and makes TForm1 (which runs its FormCreate). The three modal windows
    // are children of the main window (centred on it, destroyed with it), made hidden when first
    // used.
    AppWindows();
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    TForm1* Form1 = nullptr;
    WindowOnDemand<TAboutBox> AboutBox;
    WindowOnDemand<TForm2> Form2;
    WindowOnDemand<TForm3> Form3;
};

} // namespace mosaikon
