// The best logo: exact for a legal picture, never much worse than the defaults' road on the
// photographs, within the limit, and it stops when asked to.
#include "charimage/BestLogo.h"

#include "charimage/TaskThreads.h"

#include "palette/PaletteModel.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "tests/support/PpmFile.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(BestLogoTest, NeverMuchWorseThanTheDefaults) {
    struct Case {
        const char* photo;
        int resolution;
        int maxChars;
    };
    const Case cases[] = {{"camera", kResolutionMultiHires, 128},
                          {"retina", kResolutionMultiOnly, 192}};
    const Palette& p = VicePreset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        const auto input =
            testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/" + c.photo + "-320x200.ppm");
        ASSERT_TRUE(input.has_value());
        // The defaults' road, as the windows run it.
        Picture work, output;
        C64CharImage image;
        const RegisterChoice proposal =
            ChooseRegisterColors(ReduceColors(*input, work, p, kDitherNone, kBrightnessNormal));
        ASSERT_TRUE(Convert(work, p, proposal, c.resolution, image, output));
        image.SetMaxChars(c.maxChars);
        ReduceToFit(image, c.maxChars);
        DrawCharImage(image, output, p);
        const double difference = *PictureDifference(*input, output);
        const double structure = *PictureStructure(*input, output);

        const auto best = MakeBestLogo(*input, p, {c.resolution, c.maxChars});
        ASSERT_TRUE(best.has_value());
        EXPECT_NE(best->way, BestWay::Exact);
        EXPECT_LE(best->image.GetCharCount(), c.maxChars);
        EXPECT_NEAR(best->defaultsDifference, difference, 1e-9);
        const double bestDifference = *PictureDifference(*input, best->output);
        const double bestStructure = *PictureStructure(*input, best->output);
        EXPECT_NEAR(best->difference, bestDifference, 1e-9);
        EXPECT_NEAR(best->structure, bestStructure, 1e-9);
        EXPECT_LE(bestDifference, difference + kBestDifferenceSlack);
        EXPECT_GE(bestStructure, structure - kBestStructureSlack);
        // What it reports is what it shows.
        Picture drawn;
        DrawCharImage(best->image, drawn, p);
        EXPECT_EQ(drawn, best->output);
        if (c.resolution == kResolutionMultiOnly) {
            EXPECT_EQ(best->image.GetHiresCount(), 0);
        }
    }
}

TEST(BestLogoTest, ALegalPictureComesOutExact) {
    // Letters of two colours 8-15 and a hires outline: only the registers hold 8-15.
    const Palette& p = PeptoPreset();
    Picture picture(320, 200, SwapRedBlue(p[0]));
    for (int y = 40; y < 160; ++y)
        for (int x = 40; x < 280; x += 2) {
            const TColor c = p[(x / 16 + y / 8) % 2 == 0 ? 11 : 12];
            picture.At(x, y) = picture.At(x + 1, y) = SwapRedBlue(c);
        }
    for (int x = 32; x < 288; ++x)
        picture.At(x, 32) = picture.At(x, 167) = SwapRedBlue(p[1]);
    const auto best = MakeBestLogo(picture, p, {kResolutionMultiHires, 128});
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->way, BestWay::Exact);
    EXPECT_EQ(best->output, picture);
    EXPECT_DOUBLE_EQ(best->difference, 0.0);
    // The same picture cannot be exact in multicolour only (the outline is one pixel high,
    // but its pixels pair up; the hires-only detail is a lone pixel).
    picture.At(33, 100) = SwapRedBlue(p[1]);
    const auto multi = MakeBestLogo(picture, p, {kResolutionMultiOnly, 128});
    ASSERT_TRUE(multi.has_value());
    EXPECT_NE(multi->way, BestWay::Exact);
    EXPECT_GT(multi->difference, 0.0);
}

TEST(BestLogoTest, StopsWhenAsked) {
    const auto input = testing::ReadPpm(std::string(MOSAIKON_PHOTOS_DIR) + "/coins-320x200.ppm");
    ASSERT_TRUE(input.has_value());
    int calls = 0;
    const auto best =
        MakeBestLogo(*input, VicePreset(), {kResolutionMultiHires, 128}, [&](double done) {
            EXPECT_GE(done, 0.0);
            EXPECT_LE(done, 1.0);
            return ++calls < 3;
        });
    EXPECT_FALSE(best.has_value());
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(MakeBestLogo(Picture(10, 10), VicePreset(), {}).has_value());
}

// More tasks than threads: the rest run on the calling thread; every one has run after Join.
TEST(TaskThreadsTest, EveryTaskRunsOnceWhateverTheThreads) {
    for (const std::size_t most : {std::size_t{0}, std::size_t{2}, std::size_t{8}}) {
        SCOPED_TRACE(most);
        std::vector<int> runs(6, 0);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::thread::id> where(6);
        TaskThreads tasks(most);
        for (std::size_t i = 0; i < runs.size(); ++i)
            tasks.Run([&runs, &where, i] {
                ++runs[i];
                where[i] = std::this_thread::get_id();
            });
        tasks.Join();
        EXPECT_TRUE(tasks.Done());
        EXPECT_EQ(runs, std::vector<int>(6, 1));
        // Past `most` tasks, the calling thread ran them itself.
        for (std::size_t i = most; i < runs.size(); ++i)
            EXPECT_EQ(where[i], caller) << i;
    }
}

} // namespace
} // namespace mosaikon
