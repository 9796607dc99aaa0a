// The runnable program on a real 6502: sim65 runs the display routine in a flat 64 KB
// memory, and every byte it leaves in the VIC-II, the CIAs, colour RAM and the logo's
// place is checked against the character image.
#include "PhotoImage.h"
#include "tests/charimage/AreaLogo.h"
#include "tests/charimage/TestSupport.h"

#include "formats/Exports.h"
#include "palette/PaletteModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace mosaikon {
namespace {

using Memory = std::vector<std::uint8_t>;

// The harness's fixed places (harness.s checks them when it is assembled).
constexpr std::size_t kHarnessStart = 0x0200;
constexpr std::size_t kMainVector = 0x0203;
constexpr std::size_t kShowVector = 0x0205;
constexpr std::size_t kPollVector = 0x0207;
constexpr std::size_t kRestoreVector = 0x0209;
constexpr std::size_t kMode = 0x020B;
constexpr std::size_t kStatus = 0x020C; // after show, poll, restore
constexpr std::size_t kPolled = 0x020F;
constexpr std::size_t kHarnessEnd = 0x0300;
constexpr std::size_t kImageEnd = 0xDE00; // the image sim65 loads ends after CIA 2

constexpr std::size_t kVic = 0xD000, kVicEnd = 0xD02F;
constexpr std::size_t kColorRam = 0xD800;
constexpr std::size_t kCia1 = 0xDC00, kCia2 = 0xDD00;
constexpr std::size_t kDataArea = 0x3C00, kDataAreaEnd = 0x4BE8;
constexpr std::size_t kCharsetArea = 0x4000;
constexpr std::uint8_t kInterruptFlag = 0x04;
constexpr std::uint8_t kSpacePressed = 0xEF; // row 4 low
constexpr std::uint8_t kNothingPressed = 0xFF;

enum class Mode { Steps, Main };

// The values found in the machine before the routine runs: nothing like what it writes.
Memory PresetMemory(std::uint8_t keys) {
    Memory m(0x10000, 0);
    for (std::size_t a = kDataArea; a < kDataAreaEnd; ++a)
        m[a] = static_cast<std::uint8_t>(0x5A ^ (a * 7));
    for (std::size_t a = kVic; a < kVicEnd; ++a)
        m[a] = static_cast<std::uint8_t>(0x81 + (a - kVic) * 13);
    m[0xD011] = 0x9B;
    m[0xD016] = 0xC8;
    m[0xD018] = 0x15;
    m[0xD020] = 0xFE;
    m[0xD021] = 0xF6;
    m[0xD022] = 0xF1;
    m[0xD023] = 0xF2;
    for (std::size_t a = kColorRam; a < kColorRam + kCellCount; ++a)
        m[a] = static_cast<std::uint8_t>(0xF0 | (a & 0x0F));
    for (std::size_t i = 0; i < 16; ++i) {
        m[kCia1 + i] = static_cast<std::uint8_t>(0x30 + i * 9);
        m[kCia2 + i] = static_cast<std::uint8_t>(0x60 + i * 11);
    }
    m[kCia1 + 0] = 0x00;
    m[kCia1 + 1] = keys;
    m[kCia1 + 2] = 0x0F;
    m[kCia1 + 3] = 0xF0;
    m[kCia2 + 0] = 0x97; // VIC bank 0
    m[kCia2 + 2] = 0x3C; // the bank bits are inputs: show must make them outputs
    return m;
}

void PutWord(Memory& m, std::size_t at, std::uint16_t value) {
    m[at] = static_cast<std::uint8_t>(value & 0xFF);
    m[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The SYS address the program's BASIC line names (0 when the line is not as it should be).
std::uint16_t SysAddress(const std::vector<std::uint8_t>& prg) {
    // load address $0801; next-line pointer, line number, SYS token, digits, 0; then 0, 0.
    if (prg.size() < 16 || prg[0] != 0x01 || prg[1] != 0x08 || prg[6] != 0x9E)
        return 0;
    std::size_t at = 7;
    unsigned value = 0;
    while (at < prg.size() && prg[at] >= '0' && prg[at] <= '9')
        value = value * 10 + (prg[at++] - '0');
    const std::size_t next = prg[2] | (prg[3] << 8);
    const std::size_t end = at + 1;
    if (at == 7 || at >= prg.size() || prg[at] != 0 || next != 0x0801 + end - 2 ||
        end + 2 > prg.size() || prg[end] != 0 || prg[end + 1] != 0 || value > 0xFFFF)
        return 0;
    return static_cast<std::uint16_t>(value);
}

std::vector<Memory> RunSim65(const Memory& memory, const testing::TempFolder& folder) {
    std::vector<std::uint8_t> file = {'s', 'i', 'm', '6', '5', 2, 0, 0x02};
    file.push_back(kHarnessStart & 0xFF); // load address
    file.push_back(kHarnessStart >> 8);
    file.push_back(kHarnessStart & 0xFF); // reset address
    file.push_back(kHarnessStart >> 8);
    file.insert(file.end(), memory.begin() + kHarnessStart, memory.begin() + kImageEnd);
    const auto path = folder.path() / "run.sim65";
    testing::WriteBytes(path, file);

    std::vector<Memory> dumps;
    FILE* pipe = ::popen((std::string(MOSAIKON_SIM65) + " " + path.string()).c_str(), "r");
    if (pipe == nullptr)
        return dumps;
    Memory all;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        all.insert(all.end(), buffer, buffer + n);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || all.size() % 0x10000 != 0)
        return dumps;
    for (std::size_t at = 0; at < all.size(); at += 0x10000)
        dumps.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                           all.begin() + static_cast<std::ptrdiff_t>(at + 0x10000));
    return dumps;
}

struct Run {
    Memory before;
    std::vector<Memory> dumps;
    std::size_t dataAddress = 0; // where the routine's own bytes end
};

Run RunProgram(const std::vector<std::uint8_t>& prg, Mode mode, std::uint8_t keys) {
    static const Memory harness = testing::ReadBytes(MOSAIKON_HARNESS_BIN);
    Run run;
    run.before = PresetMemory(keys);
    Memory& m = run.before;
    if (harness.empty() || harness.size() > kHarnessEnd - kHarnessStart || prg.size() < 2 ||
        0x0801 + prg.size() - 2 > kDataArea)
        return run;
    std::copy(harness.begin(), harness.end(), m.begin() + kHarnessStart);
    std::copy(prg.begin() + 2, prg.end(), m.begin() + 0x0801);
    const RunnableProgramAddresses layout = RunnableProgramLayout();
    PutWord(m, kMainVector, SysAddress(prg));
    PutWord(m, kShowVector, layout.show);
    PutWord(m, kPollVector, layout.poll);
    PutWord(m, kRestoreVector, layout.restore);
    m[kMode] = mode == Mode::Main ? 1 : 0;
    run.dataAddress = layout.data;
    testing::TempFolder folder;
    run.dumps = RunSim65(m, folder);
    // The first dump is the memory before the routine ran: what was loaded, and whatever
    // sim65 holds outside it.
    if (run.dumps.empty() || !std::equal(m.begin() + kHarnessStart, m.begin() + kImageEnd,
                                         run.dumps.front().begin() + kHarnessStart)) {
        run.dumps.clear();
        return run;
    }
    run.before = run.dumps.front();
    run.dumps.erase(run.dumps.begin());
    return run;
}

// What the logo's machine state must be: VIC-II, CIA and colour RAM while it shows.
struct Expected {
    std::vector<std::uint8_t> dataFile; // the 4074-byte data file
    std::size_t charsInUse = 0;
    std::array<std::uint8_t, 1000> colorRam{};
    std::uint8_t background = 0, multicolor1 = 0, multicolor2 = 0;
};

Expected ExpectedFrom(C64CharImage image) {
    Expected e;
    const auto& file = image.BuildPrgImage();
    e.dataFile.assign(file.begin(), file.end());
    e.charsInUse = static_cast<std::size_t>(std::min(image.CharCount, 256));
    e.colorRam = image.ColorRam;
    e.background = image.BackgroundColor;
    e.multicolor1 = image.Multicolor1;
    e.multicolor2 = image.Multicolor2;
    return e;
}

// The places the routine may change besides the registers, colour RAM and the data area:
// its zero-page pointers, the stack, the harness's results and its own code (it keeps
// the registers it found inside its restore code).
bool Scratch(std::size_t a, const Run& run) {
    return (a >= 0xFB && a <= 0xFE) || (a >= 0x100 && a < 0x200) ||
           (a >= kStatus && a < kHarnessEnd) || (a >= 0x0801 && a < run.dataAddress);
}

bool InArea(std::size_t a) {
    return (a >= kDataArea && a < kDataAreaEnd) || (a >= kVic && a < kVicEnd) ||
           (a >= kColorRam && a < kColorRam + kCellCount) || (a >= kCia1 && a < kCia1 + 16) ||
           (a >= kCia2 && a < kCia2 + 16);
}

// Everything the routine leaves once the logo shows.
void ExpectLogoShown(const Memory& m, const Run& run, const Expected& e) {
    const Memory& before = run.before;
    for (std::size_t a = kDataArea; a < kDataAreaEnd; ++a) {
        if (a >= kCharsetArea + 8 * e.charsInUse && a < kCharsetArea + 2048)
            continue; // characters beyond those in use may be anything
        ASSERT_EQ(m[a], e.dataFile[a - kDataArea + 2]) << std::hex << "$" << a;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i)
        ASSERT_EQ(m[kColorRam + i], e.colorRam[i]) << "colour RAM " << i;

    Memory vic(before.begin() + kVic, before.begin() + kVicEnd);
    vic[0x11] = 0x1B; // text mode, 25 rows, screen on
    vic[0x16] = 0x18; // multicolour, 40 columns
    vic[0x18] = 0x20; // screen $0800, characters $0000 in the bank
    vic[0x20] = e.background;
    vic[0x21] = e.background;
    vic[0x22] = e.multicolor1;
    vic[0x23] = e.multicolor2;
    EXPECT_EQ(Memory(m.begin() + kVic, m.begin() + kVicEnd), vic);

    Memory cia1(before.begin() + kCia1, before.begin() + kCia1 + 16);
    cia1[0] = 0x7F; // column 7 selected
    cia1[2] = 0xFF; // port A drives
    cia1[3] = 0x00; // port B reads
    EXPECT_EQ(Memory(m.begin() + kCia1, m.begin() + kCia1 + 16), cia1);
    Memory cia2(before.begin() + kCia2, before.begin() + kCia2 + 16);
    cia2[0] = static_cast<std::uint8_t>((before[kCia2] & 0xFC) | 0x02); // VIC bank 1
    cia2[2] = static_cast<std::uint8_t>(before[kCia2 + 2] | 0x03);
    EXPECT_EQ(Memory(m.begin() + kCia2, m.begin() + kCia2 + 16), cia2);

    for (std::size_t a = 0; a < before.size(); ++a)
        if (!InArea(a) && !Scratch(a, run)) {
            ASSERT_EQ(m[a], before[a]) << std::hex << "stray write at $" << a;
        }
}

// Back to BASIC's screen: every register as it was except the VIC bank (bank 0); the
// logo stays where it was copied.
void ExpectRestored(const Memory& m, const Run& run, const Expected& e) {
    const Memory& before = run.before;
    Memory io(before.begin() + kVic, before.begin() + kVicEnd);
    EXPECT_EQ(Memory(m.begin() + kVic, m.begin() + kVicEnd), io);
    EXPECT_EQ(Memory(m.begin() + kCia1, m.begin() + kCia1 + 16),
              Memory(before.begin() + kCia1, before.begin() + kCia1 + 16));
    Memory cia2(before.begin() + kCia2, before.begin() + kCia2 + 16);
    cia2[0] = static_cast<std::uint8_t>(before[kCia2] | 0x03);
    EXPECT_EQ(Memory(m.begin() + kCia2, m.begin() + kCia2 + 16), cia2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCellCount); ++i)
        ASSERT_EQ(m[kColorRam + i], e.colorRam[i]) << "colour RAM " << i;
    for (std::size_t a = kDataArea; a < kDataAreaEnd; ++a)
        if (a < kCharsetArea + 8 * e.charsInUse || a >= kCharsetArea + 2048) {
            ASSERT_EQ(m[a], e.dataFile[a - kDataArea + 2]) << std::hex << "$" << a;
        }
    EXPECT_EQ(m[kStatus + 2] & kInterruptFlag, 0) << "interrupts left off";
}

void CheckProgram(const C64CharImage& image) {
    const auto prg = RunnableProgramBytes(image);
    ASSERT_LE(prg.size(), kPrgFileSize + 256);
    ASSERT_NE(SysAddress(prg), 0) << "no BASIC line SYS nnnn at $0801";
    const Expected e = ExpectedFrom(image);

    for (const std::uint8_t keys : {kNothingPressed, kSpacePressed}) {
        SCOPED_TRACE(keys == kSpacePressed ? "SPACE pressed" : "nothing pressed");
        const Run run = RunProgram(prg, Mode::Steps, keys);
        ASSERT_EQ(run.dumps.size(), 3u) << "sim65 did not run the three steps";
        {
            SCOPED_TRACE("after show");
            ExpectLogoShown(run.dumps[0], run, e);
            EXPECT_NE(run.dumps[0][kStatus] & kInterruptFlag, 0) << "interrupts still on";
        }
        {
            SCOPED_TRACE("after poll");
            ExpectLogoShown(run.dumps[1], run, e);
            EXPECT_EQ(run.dumps[1][kPolled] == 0, keys == kSpacePressed);
            EXPECT_EQ((run.dumps[1][kStatus + 1] & 0x02) != 0, keys == kSpacePressed) << "Z flag";
        }
        {
            SCOPED_TRACE("after restore");
            ExpectRestored(run.dumps[2], run, e);
        }
    }
    // From the SYS address with SPACE held: shown, seen, restored, back to the caller.
    const Run whole = RunProgram(prg, Mode::Main, kSpacePressed);
    ASSERT_EQ(whole.dumps.size(), 1u) << "the program did not return";
    SCOPED_TRACE("whole program");
    ExpectRestored(whole.dumps[0], whole, e);
}

struct PhotoCase {
    const char* photo;
    int resolution;
    int dithering;
    int maxChars;
};

class RunnablePhoto : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(RunnablePhoto, ShowsTheLogoAndRestoresTheScreen) {
    const PhotoCase& k = GetParam();
    const auto image = testing::PhotoCharImage(k.photo, k.dithering, k.resolution, k.maxChars);
    ASSERT_TRUE(image->Fits());
    ASSERT_GT(image->GetCharCount(), k.maxChars / 2);
    CheckProgram(*image);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, RunnablePhoto,
    ::testing::Values(PhotoCase{"coffee", kResolutionMultiHires, kDitherNone, 256},
                      PhotoCase{"chelsea", kResolutionMultiOnly, kDitherNone, 128},
                      PhotoCase{"astronaut", kResolutionMultiHires, kDitherStevensonArce, 192},
                      PhotoCase{"rocket", kResolutionMultiOnly, kDitherStevensonArce, 256},
                      PhotoCase{"coffee", kResolutionMultiOnly, kDitherNone, 136},
                      PhotoCase{"rocket", kResolutionMultiHires, kDitherNone, 128}),
    [](const ::testing::TestParamInfo<PhotoCase>& param) {
        const PhotoCase& k = param.param;
        return std::string(k.photo) +
               (k.resolution == kResolutionMultiHires ? "_MultiHires" : "_MultiOnly") +
               (k.dithering == kDitherNone ? "_None" : "_StevArce") + "_" +
               std::to_string(k.maxChars);
    });

// A logo of one character, and one of exactly 256 with every colour RAM value: the
// smallest and the largest data the program carries.
TEST(RunnableProgram, OneCharacterAndTwoHundredFiftySixCharacters) {
    auto one = std::make_unique<C64CharImage>();
    one->SetRegisters(6, 14, 3);
    const testing::Char stripes = {0xAA, 0x55, 0xAA, 0x55, 0xFF, 0x00, 0x1B, 0xE4};
    for (int cell = 0; cell < kCellCount; ++cell)
        one->AddCell(static_cast<std::uint8_t>(cell % 16), stripes.data(), cell);
    ASSERT_EQ(one->GetCharCount(), 1);
    {
        SCOPED_TRACE("1 character");
        CheckProgram(*one);
    }

    auto full = std::make_unique<C64CharImage>();
    full->SetRegisters(11, 12, 15);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const auto c = testing::NumberedChar((cell * 7) % 256);
        full->AddCell(static_cast<std::uint8_t>(15 - cell % 16), c.data(), cell);
    }
    ASSERT_EQ(full->GetCharCount(), 256);
    {
        SCOPED_TRACE("256 characters");
        CheckProgram(*full);
    }
    // Only the characters in use travel: 255 fewer characters, 2040 fewer bytes.
    EXPECT_EQ(RunnableProgramBytes(*full).size() - RunnableProgramBytes(*one).size(), 2040u);
}

// The screen as the VIC-II shows it once the logo is up: bank 1, the characters at $4000,
// the screen at $4800, colour RAM and the three registers, drawn as the output picture is.
Picture ShownPicture(const Memory& m, const Palette& palette) {
    auto shown = std::make_unique<C64CharImage>();
    shown->SetRegisters(m[0xD021] & 0x0F, m[0xD022] & 0x0F, m[0xD023] & 0x0F);
    for (std::size_t code = 0; code < 256; ++code)
        for (std::size_t row = 0; row < 8; ++row)
            shown->Charset[code][row] = m[kCharsetArea + 8 * code + row];
    shown->CharCount = 256;
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(kCellCount); ++cell) {
        shown->ScreenCodes[cell] = m[0x4800 + cell];
        shown->ColorRam[cell] = m[kColorRam + cell] & 0x0F;
    }
    Picture picture;
    DrawCharImage(*shown, picture, palette);
    return picture;
}

// An intro's screen: a 64-character font kept at codes 0-63 and a logo of 8 rows at the
// bottom; the program shows exactly the output picture, the font's characters where the
// text of the intro will go.
TEST(RunnableProgram, FontAndEightRowLogoShowTheOutputPicture) {
    ScreenLayout layout;
    layout.area = {0, 17, 40, 8};
    layout.fillColour = 1;
    for (int code = 0; code < 64; ++code) {
        CharBytes c{};
        for (std::size_t row = 0; row < 8; ++row)
            c[row] = static_cast<std::uint8_t>(code == 32 ? 0 : (code * 37 + row * 11) | 0x81);
        layout.font.push_back(c);
    }
    const testing::AreaLogo logo = testing::MakeAreaLogo("astronaut", layout, 128);
    const C64CharImage& screen = logo.conversion.screen;
    ASSERT_TRUE(logo.conversion.fits);
    ASSERT_GT(logo.conversion.ownChars, 64);
    ASSERT_EQ(screen.ScreenCodes[0], 32); // the font's space above the logo
    CheckProgram(screen);
    const auto run = RunProgram(RunnableProgramBytes(screen), Mode::Steps, kNothingPressed);
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_TRUE(ShownPicture(run.dumps[0], logo.palette) == logo.conversion.output);
    for (std::size_t code = 0; code < 64; ++code)
        for (std::size_t row = 0; row < 8; ++row)
            ASSERT_EQ(run.dumps[0][kCharsetArea + 8 * code + row], layout.font[code][row])
                << "font code " << code;
}

} // namespace
} // namespace mosaikon
