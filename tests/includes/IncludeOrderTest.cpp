#include "tests/includes/IncludeOrder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mosaikon {
namespace {

// A small order: lowest first, with a sub-folder placed above its parent; the files of
// widgets/old may still include app/.
FolderOrder SmallOrder() {
    return {{"files", "palette", "charimage", "formats", "widgets", "app/studio", "app", "tests"},
            {{"widgets/old", "app"}}};
}

struct IncludeCase {
    const char* file;
    const char* include;
    bool fault;
};

class IncludeFaultsTest : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeFaultsTest, OnlyFoldersBelowTheFilesOwn) {
    const IncludeCase& c = GetParam();
    const std::vector<std::string> faults =
        IncludeFaults(SmallOrder(), {c.file, {std::string(c.include)}});
    EXPECT_EQ(faults.size(), c.fault ? 1u : 0u) << c.file << " includes " << c.include;
    if (c.fault && !faults.empty()) {
        EXPECT_NE(faults[0].find(c.include), std::string::npos) << faults[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeFaultsTest,
    ::testing::Values(
        // Its own folder, a header beside it, a folder below.
        IncludeCase{"formats/Exports.cpp", "formats/Exports.h", false},
        IncludeCase{"tests/gui/Monkey.cpp", "Monkey.h", false},
        IncludeCase{"formats/Exports.cpp", "charimage/C64CharImage.h", false},
        IncludeCase{"formats/Exports.cpp", "files/FileWrite.h", false},
        IncludeCase{"widgets/Dialogs.cpp", "files/SaveNames.h", false},
        // A folder inside its own, and a sub-folder placed below a sibling.
        IncludeCase{"app/Main.cpp", "app/studio/StudioWindow.h", false},
        IncludeCase{"app/studio/StudioWindow.cpp", "widgets/Fonts.h", false},
        // A folder not placed by name belongs to the nearest placed folder above it.
        IncludeCase{"tests/gui/GuiTest.cpp", "tests/charimage/TestSupport.h", true},
        IncludeCase{"tests/gui/GuiTest.cpp", "app/studio/StudioWindow.h", false},
        // Climbing: a folder above, the parent of a sub-folder, a sibling at the same place.
        IncludeCase{"charimage/C64CharImage.cpp", "formats/Exports.h", true},
        IncludeCase{"files/FileWrite.cpp", "palette/Color.h", true},
        IncludeCase{"palette/PaletteFile.cpp", "widgets/Dialogs.h", true},
        IncludeCase{"app/studio/StudioWindow.cpp", "app/Settings.h", true},
        IncludeCase{"widgets/Dialogs.cpp", "app/Settings.h", true},
        // A known climb lets through only what it names.
        IncludeCase{"widgets/old/Form.cpp", "app/Main.h", false},
        IncludeCase{"widgets/old/Form.cpp", "app/studio/StudioWindow.h", false},
        IncludeCase{"widgets/Form.cpp", "app/Main.h", true},
        IncludeCase{"widgets/old/Form.cpp", "tests/gui/Monkey.h", true},
        // A path with "..", and a folder the order does not know.
        IncludeCase{"formats/Exports.cpp", "../charimage/C64CharImage.h", true},
        IncludeCase{"formats/Exports.cpp", "elsewhere/Thing.h", true}));

TEST(IncludeFaultsTest, AFileInAFolderTheOrderDoesNotPlace) {
    const std::vector<std::string> faults =
        IncludeFaults(SmallOrder(), {"newfolder/Thing.cpp", {"newfolder/Thing.h"}});
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("newfolder"), std::string::npos);
}

TEST(IncludeFaultsTest, EveryClimbingIncludeOfAFileIsNamed) {
    const std::vector<std::string> faults = IncludeFaults(
        SmallOrder(), {"charimage/Model.cpp",
                       {"charimage/Model.h", "widgets/Fonts.h", "palette/Color.h", "app/Main.h"}});
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("widgets/Fonts.h"), std::string::npos);
    EXPECT_NE(faults[1].find("app/Main.h"), std::string::npos);
}

TEST(UnusedKnownClimbsTest, AClimbNoIncludeNeedsIsNamed) {
    const std::vector<SourceIncludes> climbing = {
        {"widgets/old/Form.cpp", {"widgets/old/Form.h", "app/Main.h"}}};
    EXPECT_TRUE(UnusedKnownClimbs(SmallOrder(), climbing).empty());
    // Includes that are below anyway do not take the climb.
    const std::vector<SourceIncludes> below = {
        {"widgets/old/Form.cpp", {"widgets/old/Form.h", "palette/Color.h"}}};
    const std::vector<std::string> unused = UnusedKnownClimbs(SmallOrder(), below);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_NE(unused[0].find("widgets/old to app"), std::string::npos) << unused[0];
}

TEST(QuotedIncludesTest, QuotedNamesOnlyInTheirOrder) {
    const std::string text = "#include \"formats/Exports.h\"\n"
                             "#include <vector>\n"
                             "  #  include \"Beside.h\" // a comment\n"
                             "// #include \"commented/Out.h\" is no include\n"
                             "#define X \"files/NotAnInclude.h\"\n"
                             "#include\t\"files/FileWrite.h\"\r\n";
    EXPECT_EQ(QuotedIncludes(text),
              (std::vector<std::string>{"formats/Exports.h", "Beside.h", "files/FileWrite.h"}));
}

TEST(FolderOrderTest, ReadsFoldersLowestFirstWithoutCommentsOrBlanks) {
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "mosaikon-folder-order";
    {
        std::ofstream out(file);
        out << "# the order\nfiles\n\n  palette  # the model\napp/studio\n"
               "app/studio -> app  # waiting\napp\n";
    }
    FolderOrder order;
    ASSERT_TRUE(ReadFolderOrder(file, order));
    EXPECT_EQ(order.folders, (std::vector<std::string>{"files", "palette", "app/studio", "app"}));
    EXPECT_EQ(order.knownClimbs, (std::vector<KnownClimb>{{"app/studio", "app"}}));
    // A line with two folders and no arrow, or an arrow short of a folder, is no order.
    for (const char* wrong : {"files palette\n", "app/studio ->\n", "-> app\n"}) {
        {
            std::ofstream out(file);
            out << "files\n" << wrong;
        }
        EXPECT_FALSE(ReadFolderOrder(file, order)) << wrong;
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(ReadFolderOrder(file, order));
}

// The sources themselves: every file of the repository keeps to the order.
TEST(SourceTreeTest, NoIncludeClimbsBackUp) {
    FolderOrder order;
    ASSERT_TRUE(ReadFolderOrder(MOSAIKON_FOLDER_ORDER, order)) << MOSAIKON_FOLDER_ORDER;
    const std::vector<SourceIncludes> sources = ReadSources(MOSAIKON_SOURCE_DIR);
    // The check reads the whole tree: the engine's model and this test among it.
    const auto has = [&](const std::string& path) {
        for (const SourceIncludes& s : sources)
            if (s.path == path)
                return !s.includes.empty();
        return false;
    };
    ASSERT_TRUE(has("charimage/C64CharImage.cpp"));
    ASSERT_TRUE(has("tests/includes/IncludeOrderTest.cpp"));
    std::string report;
    for (const SourceIncludes& source : sources)
        for (const std::string& fault : IncludeFaults(order, source))
            report += fault + "\n";
    for (const std::string& unused : UnusedKnownClimbs(order, sources))
        report += unused + "\n";
    EXPECT_EQ(report, "");
}

} // namespace
} // namespace mosaikon
