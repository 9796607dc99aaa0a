// Where the windows' saves go, with Qt's own message boxes closed by a key press as a user
// would: Save PRG through a symbolic link writes the file the link points to and shows
// nothing; Save BMP over a read-only file shows the save's failure message and keeps it.
#include "tests/gui/GuiTestSupport.h"

#include "tests/savefail/SaveFailSupport.h"
#include "widgets/StatusBar.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaikon::testing {
namespace {

namespace fs = std::filesystem;

using savefail::Entries;
using savefail::kOldContent;
using savefail::ModeOf;
using savefail::Read;

// Closes every message box that opens while it lives with the Enter key, keeping
// "caption / text" of each.
class BoxCloser {
public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (box->isVisible()) {
                    shown.push_back(box->windowTitle() + " / " + box->text());
                    QTest::keyClick(box, Qt::Key_Return);
                }
            }
        });
        timer_.start(10);
    }
    std::vector<QString> shown;

private:
    QTimer timer_;
};

class WindowsSaveTargetTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallMessageBoxes(nullptr); // Qt's own boxes
        dir = fs::temp_directory_path() /
              ("mosaikon-windows-savetarget-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* name : {"real.prg", "locked.bmp"})
            std::ofstream(dir / name, std::ios::binary) << kOldContent;
        fs::create_symlink("real.prg", dir / "link.prg");
        fs::permissions(dir / "locked.bmp",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Process and Convert the blank input picture: a one-character image that fits.
        form1->Button2Click();
        form1->Button3Click();
    }
    void TearDown() override {
        fs::remove_all(dir);
        WindowsTest::TearDown();
    }
    fs::path dir;
};

TEST_F(WindowsSaveTargetTest, SavePrgThroughALinkWritesTheFileItPointsTo) {
    ASSERT_TRUE(form1->Button4->isEnabled());
    BoxCloser boxes;
    files->Choose(QString::fromStdString((dir / "link.prg").string()));
    form1->Button4->click();
    EXPECT_EQ(boxes.shown, std::vector<QString>{}) << "a save through a link is no failure";
    ASSERT_TRUE(fs::is_symlink(dir / "link.prg")) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(dir / "link.prg"), "real.prg");
    EXPECT_EQ(fs::file_size(dir / "real.prg"), 4074u);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"link.prg", "locked.bmp", "real.prg"}));
}

TEST_F(WindowsSaveTargetTest, SaveBmpOverAReadOnlyFileShowsTheFailureAndKeepsIt) {
    ASSERT_TRUE(form1->Button5->isEnabled());
    const QString charsBefore = form1->StatusBar1->PanelText(0);
    BoxCloser boxes;
    files->Choose(QString::fromStdString((dir / "locked.bmp").string()));
    form1->Button5->click();
    EXPECT_EQ(boxes.shown, std::vector<QString>{"Save error: / Can't save picture!"});
    EXPECT_EQ(Read(dir / "locked.bmp"), kOldContent);
    EXPECT_EQ(ModeOf(dir / "locked.bmp"), 0444u);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"link.prg", "locked.bmp", "real.prg"}));
    EXPECT_TRUE(form1->Button5->isEnabled());
    EXPECT_EQ(form1->StatusBar1->PanelText(0), charsBefore);
}

} // namespace
} // namespace mosaikon::testing
