// Not a test: uses "Best colours" as a user would, under a real X server: loads chelsea,
// Process, a right click on the work picture, a click on the entry, and saves pictures of the
// screen with the menu open, while the progress window shows, and once the codes are chosen.
//
//   best_colours_driver FOLDER
#include "app/AppWindows.h"
#include "app/BestColours.h"
#include "app/Main.h"
#include "load/LoadForm.h"
#include "palette/PicturePane.h"
#include "widgets/Application.h"
#include "widgets/Dialogs.h"
#include "widgets/Fonts.h"
#include "widgets/RadioGroup.h"

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

using namespace mosaikon;

class PhotoChooser : public FileDialogs {
public:
    FileDialogAnswer Execute(QWidget*, const FileDialogOptions&) override {
        return {true, QStringLiteral(MOSAIKON_PHOTOS_DIR "/chelsea.png"), 4};
    }
};

void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {}) {
    QTest::mouseClick(widget, button, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    QCoreApplication::processEvents();
}

void SaveScreen(const QString& path) {
    QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 760, 560).save(path);
    std::printf("saved %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv) {
    MosaikonApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    RegisterTahomaFallback();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    InstallFileDialogs(std::make_unique<PhotoChooser>());
    AppWindows windows;
    TForm1* form = windows.Form1;
    form->move(0, 0);
    form->show();
    int status = 1;
    QTimer::singleShot(300, form, [&] {
        TForm2* dialog = windows.Form2;
        QTimer::singleShot(200, dialog, [dialog] { Click(dialog->Button2); });
        Click(form->Button1);
        Click(form->Button2); // Process
        std::printf("proposal %d %d %d\n", form->RadioGroup1->ItemIndex(),
                    form->RadioGroup2->ItemIndex(), form->RadioGroup3->ItemIndex());
        // The entry is clicked once the menu is on the screen.
        QTimer::singleShot(400, form, [&] {
            SaveScreen(folder + QStringLiteral("/best-colours-menu.png"));
            QMenu* menu = form->PopupMenu1;
            std::printf("menu open %d\n", menu->isVisible());
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(form->Best->Action).center());
            QTest::qWait(150);
            SaveScreen(folder + QStringLiteral("/best-colours-progress.png"));
        });
        QObject::connect(form->Best, &BestColours::Finished, form, [&](bool applied) {
            QTest::qWait(300);
            std::printf("applied %d: %d %d %d\n", applied, form->RadioGroup1->ItemIndex(),
                        form->RadioGroup2->ItemIndex(), form->RadioGroup3->ItemIndex());
            SaveScreen(folder + QStringLiteral("/best-colours-done.png"));
            status = applied ? 0 : 1;
            QApplication::quit();
        });
        // Through the window, as the X server's click comes: Qt makes the context menu event.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          form->Image2->mapTo(form, QPoint(60, 60)));
    });
    QTimer::singleShot(30000, form, [] { QApplication::quit(); });
    QApplication::exec();
    return status;
}
