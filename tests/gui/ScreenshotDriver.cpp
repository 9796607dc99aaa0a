// Not a test: drives the real windows through a whole conversion of the README's sample
// photograph with real mouse clicks, the open dialog answered with the photograph, and saves
// a picture of the main window. scripts/screenshot runs it under Xvfb.
//
//   screenshot_driver [main-window.png [folder for pictures of the three dialogs]]
#include "about/About.h"
#include "app/AppWindows.h"
#include "app/Main.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "widgets/Application.h"
#include "widgets/Dialogs.h"
#include "widgets/Fonts.h"
#include "widgets/RadioGroup.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

using namespace mosaikon;

class PhotoChooser : public FileDialogs {
public:
    FileDialogAnswer Execute(QWidget*, const FileDialogOptions&) override {
        return {true, QStringLiteral(MOSAIKON_PHOTOS_DIR "/coffee.png"), 4};
    }
};

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    // Settings of this run's own, never the user's.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    MosaikonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    RegisterTahomaFallback();
    const QString output =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshot.png");
    const QString dialogs = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    InstallFileDialogs(std::make_unique<PhotoChooser>());
    AppWindows windows;
    TForm1* form = windows.Form1;
    form->move(0, 0);
    form->show();
    int status = 1;
    QTimer::singleShot(200, form, [&] {
        // Keep the aspect ratio in the load dialog, then confirm it with Done.
        TForm2* dialog = windows.Form2;
        QTimer::singleShot(200, dialog, [dialog, &dialogs] {
            Click(dialog->CheckBox1);
            QTest::qWait(100);
            if (!dialogs.isEmpty())
                dialog->grab().save(dialogs + QStringLiteral("/load-dialog.png"));
            Click(dialog->Button2);
        });
        Click(form->Button1);
        Click(form->RadioGroup4->Button(0)); // Stev. Arce
        Click(form->Button2);                // Process
        Click(form->Button3);                // Convert
        if (form->Button6->isEnabled())
            Click(form->Button6); // Reduce
        QTest::qWait(200);
        if (!dialogs.isEmpty()) {
            const auto grabAndClose = [&dialogs](QDialog* modal) {
                QTimer::singleShot(300, modal, [modal, &dialogs] {
                    modal->grab().save(dialogs + QLatin1Char('/') +
                                       modal->metaObject()->className() + QStringLiteral(".png"));
                    modal->reject();
                });
            };
            grabAndClose(windows.Form3);
            Click(form->Button7);
            grabAndClose(windows.AboutBox);
            Click(form->SpeedButton1);
        }
        if (form->grab().save(output)) {
            std::printf("saved %s\n", qPrintable(output));
            status = 0;
        }
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
