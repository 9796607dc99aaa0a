// A picture file that ends early, opened as a user opens it: the load dialog shows what was
// decoded and says beside it that the rest is filled; the studio says it in its status. A file
// the decoder refuses is reported by the real message box as before.
#include "GuiTestSupport.h"
#include "RealDialogs.h"

#include "app/studio/StudioWindow.h"
#include "load/ImageKit.h"
#include "load/LoadForm.h"
#include "palette/PicturePane.h"
#include "widgets/Bevel.h"
#include "widgets/RadioGroup.h"
#include "widgets/UpDown.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace mosaikon {
namespace {

const QString kPhotos = QStringLiteral(MOSAIKON_PHOTOS_DIR);

class CutOffPictureTest : public RealDialogsTest {
protected:
    void TearDown() override {
        delete studio.data();
        RealDialogsTest::TearDown();
    }

    // The photograph's first `length` bytes (all of it for 0) in a file of the scratch folder.
    QString Cut(const char* photo, qsizetype length) {
        QByteArray bytes = ReadAll(kPhotos + "/" + QLatin1String(photo));
        EXPECT_GT(bytes.size(), length);
        if (length > 0)
            bytes.truncate(length);
        return testing::WriteFileIn(dir, photo, bytes);
    }

    QPointer<StudioWindow> studio;
};

TEST_F(CutOffPictureTest, TheLoadDialogSaysSoBesideThePicture) {
    TForm2* dialog = windows->Form2;
    QLabel* label = dialog->CutOffLabel;
    EXPECT_EQ(label->text(), QString::fromLatin1(kCutOffText));
    EXPECT_EQ(label->text(), "The file ends before its picture data; the rest is filled.");

    // The words fit their place, which no control of the dialog covers.
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    EXPECT_TRUE(QRect(0, 0, 337, 332).contains(label->geometry()));
    const QWidget* controls[] = {
        dialog->Bevel1,  dialog->Image1,    dialog->Label1,      dialog->Bevel2,  dialog->Label3,
        dialog->Label4,  dialog->Label2,    dialog->Edit1,       dialog->UpDown1, dialog->Edit2,
        dialog->UpDown2, dialog->CheckBox1, dialog->RadioGroup5, dialog->Button2, dialog->Button1};
    for (const QWidget* control : controls)
        EXPECT_FALSE(control->geometry().intersects(label->geometry()))
            << control->metaObject()->className() << " " << control->x() << "," << control->y();

    struct Step {
        const char* photo;
        qsizetype length; // 0: the whole file
        bool refused;
        bool saidCutOff; // the label, after the step
    };
    const Step steps[] = {
        {"hubble_deep_field.jpg", 20000, false, true},
        {"coffee.png", 100000, true, true}, // refused: the pane still shows the cut picture
        {"rocket.jpg", 0, false, false},
        {"retina.jpg", 200000, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.photo) + " " + std::to_string(step.length));
        const QString path = Cut(step.photo, step.length);
        QObject watchers;
        QString boxed;
        const auto box = OnNextModal<QMessageBox>(watchers, [&boxed](QMessageBox* b) {
            boxed = b->windowTitle() + " / " + b->text();
            QTest::keyClick(b, Qt::Key_Return);
        });
        bool shown = false;
        Picture pane;
        const auto ran = testing::WhenShown(dialog, [&] {
            shown = label->isVisible();
            pane = dialog->Image1->Bitmap();
            QTest::mouseClick(dialog->Button2, Qt::LeftButton);
        });
        form1->LoadPictureFile(path, 4);
        ASSERT_TRUE(*ran);
        EXPECT_EQ(*box, step.refused);
        if (step.refused) {
            EXPECT_TRUE(boxed.startsWith("Load error: / Can't load selected picture!"))
                << boxed.toStdString();
        }
        EXPECT_EQ(shown, step.saidCutOff);
        EXPECT_EQ(form1->Image1->Bitmap(), pane); // Done hands over what the pane shows
    }
}

TEST_F(CutOffPictureTest, TheStudioSaysSoInItsStatus) {
    // From the main window, after the load dialog's Done.
    TForm2* dialog = windows->Form2;
    const auto done = testing::WhenShown(dialog, [dialog] { dialog->Button2->click(); });
    form1->LoadPictureFile(Cut("rocket.jpg", 60000), 4);
    ASSERT_TRUE(*done);
    QTest::mouseClick(form1->Button2, Qt::LeftButton);
    form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1));
    QTest::keyClick(form1, Qt::Key_T, Qt::ControlModifier);
    studio = form1->findChild<StudioWindow*>();
    ASSERT_FALSE(studio.isNull());
    const QString words = QString::fromLatin1(kCutOffText);
    EXPECT_EQ(studio->FileStatus->text(), "rocket.jpg - " + words);

    // Its own Open: a whole picture has no such words, a cut one has them.
    ASSERT_TRUE(studio->OpenPicture(Cut("retina.jpg", 0)));
    EXPECT_EQ(studio->FileStatus->text(), "retina.jpg");
    ASSERT_TRUE(studio->OpenPicture(Cut("hubble_deep_field.jpg", 20000)));
    EXPECT_EQ(studio->FileStatus->text(), "hubble_deep_field.jpg - " + words);
}

} // namespace
} // namespace mosaikon
