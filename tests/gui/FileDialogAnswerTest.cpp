// The helper that answers Qt's real file dialog takes exactly the name it types, also when the
// folder holds files whose names start alike (the dialog's list then offers and may mark
// them) and when the name the dialog proposes is a file in the list.
#include "GuiTestSupport.h"
#include "RealDialogs.h"

#include <QDir>

namespace mosaikon {
namespace {

struct TypedCase {
    const char* what;
    bool save;
    const char* proposed; // the name the save dialog proposes; empty for none
    const char* typed;
    int filter;
};

const TypedCase kCases[] = {
    {"a longer name than the proposed file's", true, "small.ctm", "smaller.ctm", 1},
    {"a shorter name than the proposed file's", true, "small.ctm", "sm.ctm", 1},
    {"the start of a file's name", true, "", "smal.ctm", 1},
    {"another type, the proposed file left out of the list", true, "small.ctm", "small.prg", 2},
    {"every file listed", true, "smaller.ctm", "small.ctm.prg", 3},
    {"an open of the shorter of two names", false, "", "small.ctm", 1},
    {"an open of the longer of two names", false, "", "smaller.ctm", 1},
    {"an open of a file the others start like", false, "", "s.ctm", 3},
};

class FileDialogAnswerTest : public RealDialogsTest {};

TEST_F(FileDialogAnswerTest, TheTypedNameIsTakenAmongFilesThatStartAlike) {
    for (const char* name : {"small.ctm", "smaller.ctm", "s.ctm", "small.prg.bak", "smallest.prg"})
        testing::WriteFileIn(dir, name, "x");
    for (const TypedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        FileDialogOptions options;
        options.title = QStringLiteral("Choose:");
        options.filter = QStringLiteral("CharPad project|*.ctm|C64 PRG|*.prg|All files|*");
        options.save = c.save;
        options.fileMustExist = !c.save;
        options.directory = dir.path();
        options.proposedName = QString::fromLatin1(c.proposed);
        Asked asked;
        const auto ran =
            AnswerFileDialog(*form1, dir.path(), QString::fromLatin1(c.typed), c.filter, asked);
        const FileDialogAnswer answer = QtFileDialogs().Execute(form1, options);
        EXPECT_TRUE(*ran);
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.fileName.toStdString(),
                  dir.filePath(QString::fromLatin1(c.typed)).toStdString());
        EXPECT_EQ(answer.filterIndex, c.filter);
    }
}

} // namespace
} // namespace mosaikon
