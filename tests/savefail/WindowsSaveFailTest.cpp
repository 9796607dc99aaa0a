// The windows meeting a file system that refuses the save: Save PRG, Save BMP and the palette
// dialog's Save into a read-only file system and into a full one. Each shows its message in
// Qt's own box, with the reason below it, changes nothing in the windows, and leaves the file
// that was there byte for byte.
//
// The process gives itself a mount namespace before any thread exists (in main below), so
// the small tmpfs each test mounts is private to it and goes away with the process.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/RealBoxes.h"

#include "palette/PaletteForm.h"
#include "tests/savefail/SaveFailSupport.h"
#include "widgets/Application.h"
#include "widgets/StatusBar.h"

#include <QApplication>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool privateMounts = false;
std::string whyNoMounts;

} // namespace

namespace mosaikon::testing {
namespace {

namespace fs = std::filesystem;

enum class Trouble { ReadOnly, Full };

void PrintTo(Trouble trouble, std::ostream* os) {
    *os << (trouble == Trouble::ReadOnly ? "read-only" : "full");
}

using savefail::Entries;
using savefail::kOldContent;

class WindowsSaveFailTest : public WindowsTest, public ::testing::WithParamInterface<Trouble> {
protected:
    void SetUp() override {
        if (!privateMounts)
            GTEST_SKIP() << "no private mount namespace: " << whyNoMounts;
        WindowsTest::SetUp();
        char pattern[] = "/tmp/mosaikon-windows-savefail-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mountPoint = pattern;
        ASSERT_EQ(::mount("mosaikon-test", pattern, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k"), 0)
            << std::strerror(errno);
        mounted = true;
        InstallMessageBoxes(nullptr); // Qt's own boxes
        boxes = std::make_unique<BoxAnswerer>();
        for (const char* name : {"picture.prg", "picture.bmp", "colours.bin"})
            std::ofstream(mountPoint / name, std::ios::binary) << kOldContent;
    }
    void TearDown() override {
        boxes.reset();
        if (mounted)
            ::umount2(mountPoint.c_str(), MNT_DETACH);
        if (!mountPoint.empty())
            fs::remove_all(mountPoint);
        if (privateMounts)
            WindowsTest::TearDown();
    }

    void MakeTrouble() {
        if (GetParam() == Trouble::ReadOnly) {
            ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr,
                              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
                      0)
                << std::strerror(errno);
            return;
        }
        const int fd = ::open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const int err = errno;
        ::close(fd);
        ASSERT_EQ(err, ENOSPC);
    }

    // The save reports exactly "text" / "Save error:" with the file system's trouble below,
    // and keeps the file as it was.
    void ExpectRefusedSave(const std::function<void()>& save, const char* name,
                           const QString& text) {
        const auto before = Entries(mountPoint);
        boxes->seen.clear();
        files->Choose(QString::fromStdString((mountPoint / name).string()));
        save();
        ASSERT_EQ(boxes->seen.size(), 1u) << name;
        EXPECT_EQ(boxes->seen[0].text, text);
        EXPECT_EQ(boxes->seen[0].caption, "Save error:");
        EXPECT_EQ(boxes->seen[0].reason,
                  GetParam() == Trouble::ReadOnly
                      ? "The folder cannot be written: read-only file system."
                      : "The folder cannot be written: disk full.");
        EXPECT_EQ(savefail::Read(mountPoint / name), kOldContent) << name;
        EXPECT_EQ(Entries(mountPoint), before) << "a failed save left a file behind";
    }

    fs::path mountPoint;
    bool mounted = false;
    std::unique_ptr<BoxAnswerer> boxes;
};

TEST_P(WindowsSaveFailTest, SavesReportTheFailureAndKeepTheFiles) {
    // Process and Convert the blank input picture: a one-character image that fits.
    form1->Button2Click();
    form1->Button3Click();
    ASSERT_TRUE(form1->Button4->isEnabled());
    ASSERT_TRUE(form1->Button5->isEnabled());
    const QString charsBefore = form1->StatusBar1->PanelText(0);
    const QString sizeBefore = form1->StatusBar1->PanelText(1);
    const int charCount = form1->CharImage->GetCharCount();

    MakeTrouble();

    // A click as a user's: the box's loop runs inside it, where the answerer finds the box.
    ExpectRefusedSave([&] { QTest::mouseClick(form1->Button4, Qt::LeftButton); }, "picture.prg",
                      "Can't save picture!");
    ExpectRefusedSave([&] { QTest::mouseClick(form1->Button5, Qt::LeftButton); }, "picture.bmp",
                      "Can't save picture!");

    TForm3* form3 = windows->Form3;
    const auto ran = WhenShown(form3, [&] {
        ExpectRefusedSave([&] { QTest::mouseClick(form3->Button7, Qt::LeftButton); }, "colours.bin",
                          "Can't save selected palette!");
        EXPECT_TRUE(form3->isVisible()) << "the palette dialog stays open";
        form3->Button3->click(); // Cancel
    });
    form1->Button7->click();
    ASSERT_TRUE(*ran);

    // Nothing else changed: the commands and the counts are as before.
    EXPECT_TRUE(form1->Button4->isEnabled());
    EXPECT_TRUE(form1->Button5->isEnabled());
    EXPECT_EQ(form1->StatusBar1->PanelText(0), charsBefore);
    EXPECT_EQ(form1->StatusBar1->PanelText(1), sizeBefore);
    EXPECT_EQ(form1->CharImage->GetCharCount(), charCount);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WindowsSaveFailTest,
                         ::testing::Values(Trouble::ReadOnly, Trouble::Full), [](const auto& p) {
                             return std::string(p.param == Trouble::ReadOnly ? "ReadOnly" : "Full");
                         });

} // namespace
} // namespace mosaikon::testing

int main(int argc, char** argv) {
    // A mount namespace of this process alone; it must be made while there is one thread.
    whyNoMounts = mosaikon::savefail::MakePrivateMountNamespace();
    privateMounts = whyNoMounts.empty();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    mosaikon::testing::UseScratchSettings();
    ::testing::InitGoogleTest(&argc, argv);
    mosaikon::MosaikonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    return RUN_ALL_TESTS();
}
