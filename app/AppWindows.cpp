#include "app/AppWindows.h"

#include "about/About.h"
#include "app/Main.h"
#include "app/Shortcuts.h"
#include "load/LoadForm.h"
#include "load/ResourceImages.h"
#include "palette/PaletteForm.h"
#include "widgets/Settings.h"

#include <QApplication>
#include <QtGlobal>

// The icon and pictures are compiled into this library; a static library must register them.
static void InitResources() {
    Q_INIT_RESOURCE(mosaikon);
}

namespace mosaikon {

AppWindows::AppWindows()
    : AboutBox([this] { return new TAboutBox(Form1); }), Form2([this] {
          auto* dialog = new TForm2(Form1);
          dialog->PreparePane();
          return dialog;
      }),
      Form3([this] {
          auto* dialog = new TForm3(Form1);
          Form1->NameColours(*dialog);
          return dialog;
      }) {
    InitResources();
    QApplication::setWindowIcon(ResourceIcon(QStringLiteral(":/mosaikon/mosaikon.png")));
    Form1 = new TForm1(*this);
    InstallShortcuts(*Form1);
    // Where the main window was in the last run, if that is still on a screen.
    if (const auto kept = StoredPlace(QStringLiteral("windows/main")))
        Form1->move(kept->topLeft());
}

AppWindows::~AppWindows() {
    if (Form1->isVisible())
        StorePlace(QStringLiteral("windows/main"), Form1->frameGeometry());
    // The main window destroys the three modal windows with it.
    delete Form1;
}

} // namespace mosaikon
