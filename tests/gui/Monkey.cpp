#include "Monkey.h"
#include "WindowInput.h"

#include "app/AppWindows.h"
#include "app/Main.h"
#include "app/ViewWindow.h"
#include "app/studio/CharEditor.h"
#include "app/studio/CharsetView.h"
#include "app/studio/StudioEdits.h"
#include "app/studio/StudioWindow.h"
#include "charimage/CellConversion.h"
#include "charimage/LogoEdits.h"
#include "charimage/ViewGeometry.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"
#include "palette/PaletteForm.h"
#include "project/Project.h"
#include "widgets/Dialogs.h"
#include "widgets/PictureBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/StringGrid.h"
#include "widgets/TrackBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

// Present in sanitizer builds: a function called when the sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace mosaikon::monkey {

namespace {

// Events between two reports of how far a run has come.
constexpr long long kProgressEvents = 10000;
// How often a walk through the studio's history looks whether the run it waits for is done.
constexpr int kWalkWaitMilliseconds = 10;
// The most steps a walk takes back.
constexpr int kWalkSteps = 12;

// ---- The workflow states --------------------------------------------------------------------

// One bit per control of the workflow, in the order of the transition table, then the two
// context menus and whether Dithering has "None" selected.
enum Bit : std::uint32_t {
    // The values are bit positions, which B turns into masks. Their order is shared with kBitNames
    // and with the flags array in CheckInvariants, so a new control has to be added at the same
    // place in all three.
    kLoad,
    kProcess,
    kConvert,
    kReduce,
    kSavePrg,
    kSaveBmp,
    kPalette,
    kDithering,
    kBrightness,
    kResolution,
    kRegisters,
    kTrackBar,
    kWorkMenu,
    kOutputMenu,
    kDitherNone,
    kBitCount
};
// The array has kBitCount places whatever the list holds, so a forgotten name would leave a null
// pointer at the end instead of stopping the build.
constexpr const char* kBitNames[kBitCount] = {
    "Load",      "Process",   "Convert",   "Reduce",      "Save PRG",
    "Save BMP",  "Palette",   "Dithering", "Brightness",  "Resolution",
    "registers", "track bar", "work menu", "output menu", "Dithering None"};

// kConvert is position 2, for instance, so its mask is 1 << 2 = 4. States are plain sums of such
// masks.
constexpr std::uint32_t B(Bit b) {
    return 1u << b;
}
bool Has(std::uint32_t s, Bit b) {
    return (s & B(b)) != 0;
}
std::uint32_t Set(std::uint32_t s, Bit b, bool on) {
    return on ? (s | B(b)) : (s & ~B(b));
}

// Every state reachable from the start by the handlers' rules. A handler runs only while its
// control is enabled; the fit test may come out either way. Process lets the event loop run
// once in its middle, so its start and its end are separate steps, and anything enabled at
// that moment may run in between (its end follows a start: Dithering is disabled only then).
std::unordered_set<std::uint32_t> ReachableStates() {
    // What is enabled before a picture is loaded, with "None" selected. CheckInvariants runs
    // before the first event, so this value must match the windows as they are first shown.
    const std::uint32_t start = B(kLoad) | B(kPalette) | B(kDithering) | B(kBrightness) |
                                B(kResolution) | B(kTrackBar) | B(kDitherNone);
    std::unordered_set<std::uint32_t> seen{start};
    std::vector<std::uint32_t> todo{start};
    // A search over the states: each one taken from the list adds its successors. It ends because
    // a state enters the list only when first seen and 15 bits allow at most 32768 of them.
    while (!todo.empty()) {
        const std::uint32_t s = todo.back();
        todo.pop_back();
        std::vector<std::uint32_t> next;
        if (Has(s, kLoad))
            next.push_back(Set(s, kProcess, true));
        // The start of Process switches off three controls and leaves the rest alone, Process
        // itself included. That is why a second start, or a Convert from an earlier result, may
        // fall in between.
        if (Has(s, kProcess))
            next.push_back(s & ~(B(kPalette) | B(kDithering) | B(kBrightness)));
        // A disabled Dithering group marks a Process that is still under way. At its end
        // Brightness comes back only with "None" selected; under the other choice it stays held.
        if (!Has(s, kDithering)) {
            std::uint32_t t =
                s | B(kConvert) | B(kPalette) | B(kDithering) | B(kRegisters) | B(kWorkMenu);
            next.push_back(Set(t, kBrightness, Has(s, kDitherNone)));
        }
        // Both results of the fit test are followed, as the states know nothing of the image. Each
        // sets exactly one of Save PRG and Reduce, so the two are not enabled together afterwards.
        for (const bool fits : {false, true}) {
            if (Has(s, kConvert)) {
                std::uint32_t t = s | B(kProcess) | B(kSaveBmp) | B(kPalette) | B(kResolution) |
                                  B(kRegisters) | B(kTrackBar) | B(kOutputMenu);
                next.push_back(Set(Set(t, kSavePrg, fits), kReduce, !fits));
            }
            if (Has(s, kTrackBar))
                next.push_back(Set(Set(s, kSavePrg, fits), kReduce, !fits));
        }
        // Open logo, from the output picture's menu at any time: the output side as after
        // Convert.
        for (const bool fits : {false, true}) {
            // No condition stands before this step, so it applies in every state, even before a
            // picture is loaded. Only the output side changes: Process, Convert and the registers
            // keep their bits.
            const std::uint32_t t = s | B(kSaveBmp) | B(kOutputMenu);
            next.push_back(Set(Set(t, kSavePrg, fits), kReduce, !fits));
        }
        // Two successors, because the bits do not tell whether the output came from Convert or
        // from an opened logo. Both switch Reduce off and Save PRG on.
        if (Has(s, kReduce)) {
            next.push_back((s | B(kLoad) | B(kProcess) | B(kConvert) | B(kSavePrg) | B(kSaveBmp) |
                            B(kResolution) | B(kRegisters) | B(kTrackBar)) &
                           ~B(kReduce));
            // Reducing an opened logo leaves Process, Convert and the registers as they were.
            next.push_back(
                (s | B(kLoad) | B(kSavePrg) | B(kSaveBmp) | B(kResolution) | B(kTrackBar)) &
                ~B(kReduce));
        }
        // Changing Dithering moves two bits together: leaving "None" also disables Brightness, and
        // going back enables it again.
        if (Has(s, kDithering)) {
            if (Has(s, kDitherNone))
                next.push_back(s & ~(B(kBrightness) | B(kDitherNone)));
            else
                next.push_back(s | B(kBrightness) | B(kDitherNone));
        }
        // insert().second is true only for a state not met before. Without that test, steps that
        // lead back to earlier states would keep the search going for ever.
        for (std::uint32_t t : next)
            if (seen.insert(t).second)
                todo.push_back(t);
    }
    return seen;
}

// Lists all bits with 0 or 1, including those that are off, so that the text of a fault can be
// compared directly with the rules in ReachableStates.
QString DescribeState(std::uint32_t s) {
    QStringList parts;
    for (std::uint32_t b = 0; b < kBitCount; ++b)
        parts << QString::fromLatin1(kBitNames[b]) + QLatin1Char('=') +
                     (Has(s, static_cast<Bit>(b)) ? QLatin1Char('1') : QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// ---- Files ----------------------------------------------------------------------------------

enum class SavedKind { Prg, Bmp, Palette, Runnable, Assembler, Png, Project };
// Two bytes of load address and the memory from $3C00 to $4BE7: $4BE7 - $3C00 + 1 = 4072, and 2
// more give 4074.
constexpr qint64 kPrgSize = 4074;
constexpr qint64 kRunnableMaxSize = kPrgSize + 256;
constexpr int kPngScales = 8;

// Which save a dialog belongs to, and the prefix of the names the monkey answers with.
struct SaveTarget {
    SavedKind kind;
    QString prefix;
};

SaveTarget TargetOf(const FileDialogOptions& options) {
    if (options.title == QLatin1String("Save runnable C64 program:"))
        return {SavedKind::Runnable, QStringLiteral("run-")};
    if (options.title == QLatin1String("Export for assembler:"))
        return {SavedKind::Assembler, QStringLiteral("asm-")};
    if (options.title == QLatin1String("Save output picture as PNG:"))
        return {SavedKind::Png, QStringLiteral("png-")};
    if (options.defaultExtension == QLatin1String("bin"))
        return {SavedKind::Palette, QStringLiteral("pal-")};
    if (options.defaultExtension == QLatin1String("mosaikon"))
        return {SavedKind::Project, QStringLiteral("proj-")};
    if (options.defaultExtension == QLatin1String("prg"))
        return {SavedKind::Prg, QStringLiteral("prg-")};
    return {SavedKind::Bmp, QStringLiteral("bmp-")};
}

template <typename Bytes> QByteArray FromBytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A file that cannot be opened reads as empty, so the comparisons in CheckJustSaved report it as
// wrong content instead of needing a separate error path.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Width and height from a PNG file's header, or (0, 0).
QSize PngSize(const QByteArray& png) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes are the least that hold both numbers: 8 of signature, 4 of length, the 4 letters of
    // the chunk name at 12, then width at 16 and height at 20.
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return {};
    const auto be32 = [&png](int at) {
        // Each byte passes through an unsigned type first, since char may be signed. The height
        // 200 is stored as 00 00 00 C8, and C8 read as a signed char would be -56. The width 320
        // is 00 00 01 40, or 256 + 64.
        return (static_cast<int>(static_cast<std::uint8_t>(png[at])) << 24) |
               (static_cast<int>(static_cast<std::uint8_t>(png[at + 1])) << 16) |
               (static_cast<int>(static_cast<std::uint8_t>(png[at + 2])) << 8) |
               static_cast<int>(static_cast<std::uint8_t>(png[at + 3]));
    };
    return {be32(16), be32(20)};
}
// 14 + 40 bytes of bitmap headers and four bytes for each of the 320 * 200 pixels: 54 + 256000 =
// 256054.
constexpr qint64 kBmpSize = 54 + 320 * 200 * 4;
// Sixteen colours of four bytes each, the layout the constructor writes for good.bin.
constexpr qint64 kPaletteSize = 64;

QStringList FilesIn(const QString& dir, const QStringList& skip = {}) {
    QStringList result;
    // Folders are left out, and sorting by name keeps the order the same from run to run, so that
    // a seed picks the same file again. A missing folder gives an empty list.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : entries)
        if (!skip.contains(info.fileName()))
            result << info.absoluteFilePath();
    return result;
}

// The light (fast) or all entries of the hostile folder's manifest.
QStringList HostileFiles(const QString& dir, bool heavy) {
    QStringList result;
    QFile manifest(dir + QStringLiteral("/MANIFEST.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        return result;
    bool header = true;
    while (!manifest.atEnd()) {
        // readLine keeps the line end on the last field, so a row counts as light only when
        // another column follows the third.
        const QStringList fields = QString::fromUtf8(manifest.readLine()).split(QLatin1Char('\t'));
        if (header) {
            header = false;
            continue;
        }
        if (fields.size() >= 3 && (heavy || fields[2] == QLatin1String("light")))
            result << dir + QLatin1Char('/') + fields[0];
    }
    return result;
}

// Replaces what the file held. A failure to open is passed over silently.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// ---- The monkey -----------------------------------------------------------------------------

class Monkey;

// Answers the open and save dialogs the way a user might: a picture, a broken file, a palette
// file, a name in a folder that does not exist, the folder itself, or Cancel.
class MonkeyFileDialogs : public FileDialogs {
public:
    explicit MonkeyFileDialogs(Monkey& monkey) : monkey_(monkey) {}
    // Takes the place of the real dialog: the program's handler calls it and gets its answer at
    // once, so no event runs while a name is being chosen.
    FileDialogAnswer Execute(QWidget* parent, const FileDialogOptions& options) override;

private:
    // A reference only, so the Monkey has to outlive the installed dialogs; Run takes them out
    // again before it returns.
    Monkey& monkey_;
};

class Monkey : public QObject {
public:
    explicit Monkey(const Options& options);
    ~Monkey() override;
    Result Run();

    // Used by the file dialog answers.
    std::uint64_t Next(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
    // Next(100) gives 0 to 99, so Chance(10) is true for 0 to 9, ten values in a hundred.
    bool Chance(int percent) { return static_cast<int>(Next(100)) < percent; }
    // The list must not be empty: Next(0) answers 0, and there would be no element 0 to return.
    // Callers check the size or add entries of their own first.
    template <class T> const T& Pick(const std::vector<T>& v) { return v[Next(v.size())]; }
    const QString& Pick(const QStringList& v) {
        return v[static_cast<qsizetype>(Next(static_cast<std::uint64_t>(v.size())))];
    }
    FileDialogAnswer Answer(QWidget* parent, const FileDialogOptions& options);
    void PrintLog() const;
    void Warned(const QString& message) { Fail(QStringLiteral("Qt warns: ") + message); }

private:
    void Step();
    void Act();
    void CloseTop();
    void Fail(const QString& why);
    void Log(const QString& what);
    QString CheckInvariants();
    QString CheckStudios();
    QString CheckSavedFiles();
    QString CheckJustSaved();
    QString CheckBoxCloses();
    QString CheckEdits(const StudioWindow& studio);
    // A walk back through the studio's history and forward again, one step an event, the
    // runs the steps ask for waited for in between.
    void StartHistoryWalk(StudioWindow& studio);
    bool HistoryWalkWaits();
    void WalkHistory();

    // The studio's edit mode, acted on on purpose: false when nothing fitting could be done.
    bool ActOnStudio(StudioWindow& studio);
    // A stroke on the output, with Shift now and then (or always: a full charset takes it).
    bool PaintStroke(StudioWindow& studio, bool shift = false);
    bool PickOnOutput(StudioWindow& studio);
    bool ActOnCharset(StudioWindow& studio);
    bool ActOnCharEditor(StudioWindow& studio);
    bool ActOnInspector(StudioWindow& studio);
    bool UndoBurst(StudioWindow& studio);
    bool ChangePanel(StudioWindow& studio);
    bool ClickAction(QToolBar* bar, QAction* action);
    bool ChooseFromMenu(StudioWindow& studio, const QString& menu, QAction* action);
    // A point of the output picture shown on the studio's view, in the window (none when the
    // output is not in sight).
    std::optional<QPoint> OutputPoint(StudioWindow& studio);
    // The point of a widget in its window, when it is in sight there.
    std::optional<QPoint> InSight(QWidget* widget, QPoint local) const;
    bool Click(QWidget* widget, QPoint local, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier);

    QWidget* TopWidget() const;
    QWidget* UnblockedWindow();
    bool InGrid(const QWidget* widget) const;
    QWidget* RandomChild(QWidget* top);
    QPoint RandomPointIn(QWidget* widget);
    void Mouse(QWidget* top, QPoint pos, Qt::MouseButton button, QEvent::Type type,
               Qt::KeyboardModifiers mods = Qt::NoModifier);
    // A key pressed and released; held, it repeats `repeats` times in between.
    void Key(QWidget* top, int key, Qt::KeyboardModifiers mods, const QString& text,
             int repeats = 0);
    void TypeText(QWidget* top, const QString& text);
    void Drop(const QString& fileName);

    Options options_;
    // The source of all choices of the run. One more or one fewer draw anywhere shifts the choices
    // after it, so a seed leads to the same events only with the same code and settings.
    std::mt19937_64 rng_;
    std::unordered_set<std::uint32_t> states_;
    // Removed with its contents when the Monkey is destroyed. saveDir_ and fixturesDir_ lie inside
    // it, so nothing a save writes there outlasts the run.
    QTemporaryDir work_;
    QString saveDir_;
    QString fixturesDir_;
    QStringList pictures_; // the photographs
    QStringList broken_;   // hostile files
    QStringList palettes_;
    // Empty until Run fills it, because the file dialogs, message boxes and message handler have
    // to be installed before the windows exist.
    std::unique_ptr<AppWindows> windows_;
    QEventLoop loop_;
    QElapsedTimer clock_;

    long long events_ = 0;
    int depth_ = 0;
    // The walk through a studio's history going on: the steps it takes back, the Undo and
    // Redo clicked so far, the program files of the points it came to (the first the one it
    // started from), the history's index then and whether Redo was there.
    struct HistoryWalk {
        QPointer<StudioWindow> studio;
        int steps = 0;
        int clicks = 0;
        std::vector<QByteArray> points;
        int index = 0;
        bool redoable = false;
    };
    std::optional<HistoryWalk> walk_;
    bool stopping_ = false;
    bool savedSomething_ = false;
    // The file a save should just have written, what it is, and the file type chosen.
    QString justSaved_;
    QDateTime justSavedBefore_; // when the file of that name was written before, if it was
    SavedKind justSavedKind_ = SavedKind::Prg;
    int justSavedFilter_ = 1;
    // The character image the save was asked for: the main window's or a studio's.
    C64CharImage justSavedImage_;
    // A project saved: the studio's choices and picture then.
    RoadChoices justSavedChoices_;
    std::shared_ptr<const EditableLogo> justSavedEdited_; // the logo edited by hand, if any
    QString justSavedPicture_;
    // Counts over the whole winding down, not per window. It also keeps the heartbeat moving,
    // since events_ stands still by then.
    int closeAttempts_ = 0;
    QPointer<QWidget> boxOnTop_; // the message box on top, and for how many events in a row
    int eventsOnBox_ = 0;
    std::uint32_t timestamp_ = 1000; // milliseconds of the events, as the window system counts
    // The buttons held down at present, changed only by Mouse. An event carries this set besides
    // the button that caused it.
    Qt::MouseButtons buttons_;
    Result result_;
    std::deque<QString> log_;
    // What the run reached: events per window on top, message boxes by text, dialog answers,
    // workflow states seen.
    std::map<QString, long long> tally_;
    std::unordered_set<std::uint32_t> statesSeen_;

    // The watchdog: a thread that ends the run when no event has been sent for too long.
    std::atomic<long long> heartbeat_{0};
    // Atomic, because the destructor sets it on one thread while the watchdog reads it on another.
    std::atomic<bool> finished_{false};
    // Guards last_ alone. The watchdog reads that copy, since log_ is changed by the main thread
    // without a lock.
    std::mutex lastMutex_;
    std::string last_;
    std::thread watchdog_;
};

FileDialogAnswer MonkeyFileDialogs::Execute(QWidget* parent, const FileDialogOptions& options) {
    return monkey_.Answer(parent, options);
}

// The table of states is worked out once for the run; afterwards a state is only looked up in it.
Monkey::Monkey(const Options& options)
    : options_(options), rng_(options.seed), states_(ReachableStates()) {
    saveDir_ = work_.filePath(QStringLiteral("saved"));
    fixturesDir_ = work_.filePath(QStringLiteral("fixtures"));
    QDir().mkpath(saveDir_);
    QDir().mkpath(fixturesDir_);

    // Palette files: one good, the rest broken in the ways a file can be.
    QByteArray good;
    // Entry 1, for example, is 16, 239, 7 and 0. Sixteen such groups make the 64 bytes of a
    // palette file, with zero in each fourth byte.
    for (int i = 0; i < 16; ++i) {
        good += static_cast<char>(i * 16);
        good += static_cast<char>(255 - i * 16);
        good += static_cast<char>(i * 7);
        good += '\0';
    }
    WriteFile(fixturesDir_ + QStringLiteral("/good.bin"), good);
    // 63 bytes here and 65 in the next file: one to either side of the right length. The other two
    // break the content of a fourth byte and leave the file empty.
    WriteFile(fixturesDir_ + QStringLiteral("/short.bin"), good.left(63));
    WriteFile(fixturesDir_ + QStringLiteral("/long.bin"), good + QByteArray(1, '\0'));
    QByteArray fourth = good;
    fourth[3] = 9;
    WriteFile(fixturesDir_ + QStringLiteral("/fourth-byte.bin"), fourth);
    WriteFile(fixturesDir_ + QStringLiteral("/empty.bin"), {});
    // Read back from the folder, so this line has to stay below the writes or the list would lack
    // files.
    palettes_ = FilesIn(fixturesDir_);

    // The list of sources lies beside the photographs and is skipped, as a dialog answered with it
    // would count as a good picture.
    pictures_ = FilesIn(options_.photosDir, {QStringLiteral("SOURCES.md")});
    broken_ = HostileFiles(options_.hostileDir, options_.heavyFiles);
}

Monkey::~Monkey() {
    // The flag comes before the join, or the join would wait for a thread that goes on looping.
    // The thread sees it after 200 ms at most. When Run returned early there is no thread to join.
    finished_ = true;
    if (watchdog_.joinable())
        watchdog_.join();
}

FileDialogAnswer Monkey::Answer(QWidget* parent, const FileDialogOptions& options) {
    FileDialogAnswer answer;
    if (Chance(10)) {
        Log(QStringLiteral("  file dialog \"%1\": Cancel").arg(options.title));
        return answer;
    }
    answer.accepted = true;
    const QString missing = work_.filePath(QStringLiteral("no-such-folder/x"));
    if (options.save) {
        savedSomething_ = true;
        const SaveTarget target = TargetOf(options);
        // The PNG dialog's file types choose the enlargement; the assembler dialog's are the
        // source, the three raw files, C source and a CharPad project; the runnable
        // program's the program and a disk image.
        if (target.kind == SavedKind::Png)
            answer.filterIndex = static_cast<int>(Next(8)) + 1;
        else if (target.kind == SavedKind::Assembler)
            answer.filterIndex = static_cast<int>(Next(4)) + 1;
        else if (target.kind == SavedKind::Runnable)
            answer.filterIndex = static_cast<int>(Next(2)) + 1;
        const QString base = saveDir_ + QLatin1Char('/') + target.prefix + QString::number(Next(3));
        // The file type's own extension (a typed extension picks the type it belongs to).
        QString extension = options.defaultExtension;
        if (target.kind == SavedKind::Runnable && answer.filterIndex == 2)
            extension = QStringLiteral("d64");
        else if (target.kind == SavedKind::Assembler && answer.filterIndex == 2)
            extension = QStringLiteral("bin");
        else if (target.kind == SavedKind::Assembler && answer.filterIndex == 3)
            extension = QStringLiteral("c");
        else if (target.kind == SavedKind::Assembler && answer.filterIndex == 4)
            extension = QStringLiteral("ctm");
        switch (Next(10)) {
        case 0:
            answer.fileName = missing + QLatin1Char('.') + options.defaultExtension;
            break;
        case 1:
            answer.fileName = saveDir_;
            break;
        case 2:
            answer.fileName = base; // the dialog adds the extension
            break;
        default:
            answer.fileName = base + QLatin1Char('.') + extension;
            break;
        }
        if (answer.fileName.startsWith(base)) {
            justSaved_ = base + QLatin1Char('.') + extension;
            // The names come again: a file left by an earlier save is told by its time.
            justSavedBefore_ = QFileInfo(justSaved_).lastModified();
            justSavedKind_ = target.kind;
            justSavedFilter_ = answer.filterIndex;
            // A studio saves the logo it shows; the main window its character image.
            const auto* studio = parent ? qobject_cast<StudioWindow*>(parent->window()) : nullptr;
            justSavedImage_ =
                studio && studio->Shown() ? studio->Shown()->image : *windows_->Form1->CharImage;
            if (studio) {
                justSavedChoices_ = studio->Choices();
                justSavedEdited_ = studio->History()->CurrentPoint().edited;
                justSavedPicture_ = studio->PictureFile();
            }
        }
    } else {
        const bool palette = options.defaultExtension == QLatin1String("bin");
        // Half of the pictures chosen are photographs, so that the work goes on.
        if (!palette && Chance(50))
            answer.fileName = Pick(pictures_);
        QStringList choices = palette ? palettes_ : broken_;
        // Files saved earlier in the run, of every kind, and a few that cannot be read.
        choices += FilesIn(saveDir_);
        choices << missing << saveDir_;
        if (palette)
            choices << Pick(pictures_);
        if (answer.fileName.isEmpty())
            answer.fileName = Pick(choices);
        answer.filterIndex = static_cast<int>(Next(4)) + 1;
    }
    ++tally_[QStringLiteral("answered ") + options.title];
    Log(QStringLiteral("  file dialog \"%1\": %2 (filter %3)")
            .arg(options.title, answer.fileName)
            .arg(answer.filterIndex));
    return answer;
}

void Monkey::Log(const QString& what) {
    // The number is that of the event under way. What a dialog inside that event logs carries the
    // same number, unless further events have run since.
    log_.push_back(QString::number(events_) + QStringLiteral(": ") + what);
    if (log_.size() > 60)
        log_.pop_front();
    // The last line is kept a second time as a plain string, because the watchdog may read it at
    // any moment. The deque stays outside the lock.
    const std::lock_guard<std::mutex> lock(lastMutex_);
    last_ = log_.back().toStdString();
}

void Monkey::PrintLog() const {
    std::fprintf(stderr, "monkey: seed %llu, the last events:\n",
                 static_cast<unsigned long long>(options_.seed));
    for (const QString& line : log_)
        std::fprintf(stderr, "  %s\n", qPrintable(line));
    std::fflush(stderr);
}

// Only the first fault is kept, as later ones may merely follow from it. The run is not left from
// here: stopping_ makes Step close what is open and then quit the loop.
void Monkey::Fail(const QString& why) {
    if (!result_.ok)
        return;
    result_.ok = false;
    result_.fault = why;
    std::fprintf(stderr, "monkey: FAULT after event %lld: %s\n", events_, qPrintable(why));
    PrintLog();
    stopping_ = true;
}

// The signal and message handlers are plain functions without a context argument, so they reach
// the run through this pointer. It is null outside Run, and they then leave the log alone.
Monkey* g_running = nullptr;

// A crash: the events that led to it, then whatever the crash itself reports.
extern "C" void PrintLogOnDeath() {
    if (g_running)
        g_running->PrintLog();
}
extern "C" void PrintLogOnSignal(int signal) {
    PrintLogOnDeath();
    // With the default action restored, raising the signal again ends the process by that same
    // signal, so whoever started it still sees how it died.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

QtMessageHandler g_previousHandler = nullptr;

// Qt's warnings are faults too (a dialog run twice at once, a connection to nothing), except
// the offscreen platform's notes about what it cannot do and the missing runtime folder.
void WarningIsFault(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The earlier handler goes first, so the message is still printed where it used to be before
    // it is turned into a fault.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    static const QStringList harmless = {QStringLiteral("This plugin does not support"),
                                         QStringLiteral("XDG_RUNTIME_DIR")};
    const bool isHarmless = std::any_of(harmless.begin(), harmless.end(),
                                        [&](const QString& h) { return message.contains(h); });
    // Debug and info messages pass. Everything above them counts unless its text contains one of
    // the harmless phrases.
    if (type != QtDebugMsg && type != QtInfoMsg && !isHarmless && g_running)
        g_running->Warned(message);
}

Result Monkey::Run() {
    // Checked before the thread and the hooks are set up, so this return has nothing to undo. It
    // also keeps Pick from meeting an empty list of pictures.
    if (pictures_.isEmpty() || broken_.isEmpty()) {
        Fail(
            QStringLiteral("no pictures in %1 or %2").arg(options_.photosDir, options_.hostileDir));
        return result_;
    }
    // A watchdog that no event can stop: a handler that never returns ends the run here.
    watchdog_ = std::thread([this] {
        // A value the heartbeat does not take, so that the first look counts as a change and
        // starts the clock.
        long long seen = -1;
        auto since = std::chrono::steady_clock::now();
        while (!finished_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long long now = heartbeat_;
            // Any change of the number restarts the clock; its size does not matter. Building the
            // windows and one long handler therefore have the full watchdogSeconds each.
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >
                       std::chrono::seconds(options_.watchdogSeconds)) {
                const std::lock_guard<std::mutex> lock(lastMutex_);
                std::fprintf(stderr,
                             "monkey: HANG: no event for %d s after event %lld (seed %llu); "
                             "last: %s\n",
                             options_.watchdogSeconds, now,
                             static_cast<unsigned long long>(options_.seed), last_.c_str());
                std::fflush(stderr);
                // Ends the process from this thread, as the main one is stuck. Where
                // PrintLogOnSignal is installed, SIGABRT also brings out the recent events.
                std::abort();
            }
        }
    });

    g_running = this;
    // A weak symbol has a null address when the sanitizer is not linked in. With it, the signals
    // are left to the sanitizer, whose own report would be lost if these handlers replaced its
    // own.
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(PrintLogOnDeath);
    } else {
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(signal, PrintLogOnSignal);
    }
    g_previousHandler = qInstallMessageHandler(WarningIsFault);
    // The answers go in before the windows are built, so no handler of the program can reach a
    // real file dialog, which would wait for a person.
    InstallFileDialogs(std::make_unique<MonkeyFileDialogs>(*this));
    InstallMessageBoxes(nullptr); // the real QMessageBox
    windows_ = std::make_unique<AppWindows>();
    // Covers the buttons that exist at this moment below the main window. Those of dialogs and
    // studios made later are not in the tally.
    for (QPushButton* button : windows_->Form1->findChildren<QPushButton*>()) {
        const QString what = QStringLiteral("clicked ") +
                             QString::fromLatin1(button->window()->metaObject()->className()) +
                             QLatin1Char(' ') + button->text();
        connect(button, &QPushButton::clicked, this, [this, what] { ++tally_[what]; });
    }
    windows_->Form1->show();
    QCoreApplication::processEvents();
    if (const QString fault = CheckInvariants(); !fault.isEmpty())
        Fail(fault);

    clock_.start();
    // A timer of zero milliseconds runs Step from the event loop, after pending events. Step then
    // keeps itself going, so one start is enough.
    QTimer::singleShot(0, this, [this] { Step(); });
    loop_.exec();

    // Runs once more with the loop over and depth_ at zero, so the comparison of the two palettes,
    // which waits for that depth, applies here as well.
    if (const QString fault = CheckInvariants(); !fault.isEmpty())
        Fail(fault);
    // The windows go while the message handler and g_running are still in place, so a warning
    // during their destruction counts as a fault too. Only then are the hooks taken out, in the
    // lines that follow.
    windows_.reset();
    InstallFileDialogs(nullptr);
    g_running = nullptr;
    qInstallMessageHandler(g_previousHandler);
    std::printf("monkey: %zu of %zu workflow states seen\n", statesSeen_.size(), states_.size());
    for (const auto& [what, count] : tally_)
        std::printf("monkey:   %6lld  %s\n", count, qPrintable(what));
    std::fflush(stdout);
    result_.events = events_;
    return result_;
}

// A menu comes before a dialog, because an open popup takes the input even while a modal dialog is
// active beneath it.
QWidget* Monkey::TopWidget() const {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return windows_->Form1;
}

// The main window, or now and then another window of the program that is open beside it.
QWidget* Monkey::UnblockedWindow() {
    // A modal dialog would block the studio, so it is neither opened nor chosen then. While a
    // studio is visible it gets 85 of 100 events here, since the main window would otherwise take
    // most of them.
    if (options_.studio && !QApplication::activeModalWidget()) {
        auto* studio = windows_->Form1->findChild<StudioWindow*>();
        if (!studio && Chance(25)) {
            Log(QStringLiteral("Ctrl+T: the studio opens"));
            studio = OpenStudio(*windows_->Form1);
        }
        if (studio && studio->isVisible() && Chance(85))
            return studio;
    }
    // Only real windows and dialogs that block nothing are collected; menus, tool tips and the
    // like have other window types. Seven times in ten the main window is taken even so.
    std::vector<QWidget*> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != windows_->Form1 && w->isVisible() && !w->isModal() &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            others.push_back(w);
    if (others.empty() || Chance(70))
        return windows_->Form1;
    return Pick(others);
}

// Whether the widget is the palette grid or its cell editor, which the run may keep away from.
bool Monkey::InGrid(const QWidget* widget) const {
    // Asking for Form3 makes the palette dialog if nothing has used it yet. The test includes the
    // grid's children, as the cell editor is one of them.
    const StringGrid* grid = windows_->Form3->StringGrid1;
    return options_.avoidGrid && widget && (widget == grid || grid->isAncestorOf(widget));
}

void Monkey::Step() {
    heartbeat_ = events_;
    if (!stopping_) {
        const bool outOfEvents = options_.maxEvents > 0 && events_ >= options_.maxEvents;
        const bool outOfTime = options_.seconds > 0 && clock_.elapsed() > options_.seconds * 1000;
        if (outOfEvents || outOfTime)
            stopping_ = true;
    }
    if (stopping_)
        walk_.reset();
    if (stopping_) {
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
            CloseTop();
            QTimer::singleShot(0, this, [this] { Step(); });
        } else {
            if (depth_ == 0)
                loop_.quit();
            // An event posted before (a dropped file's load) may still open a dialog before
            // the loop ends: the next step closes it.
            QTimer::singleShot(0, this, [this] { Step(); });
        }
        return;
    }
    // A walk through the history waits for the run a step asked for, as a user waits to
    // see the logo before the next step.
    if (HistoryWalkWaits()) {
        QTimer::singleShot(kWalkWaitMilliseconds, this, [this] { Step(); });
        return;
    }
    // The next event is already on its way when this one opens a modal dialog: it then runs
    // inside the dialog's loop, as a user's next click would.
    QTimer::singleShot(0, this, [this] { Step(); });
    ++events_;
    // A long run tells how far it has come.
    if (events_ % kProgressEvents == 0) {
        std::printf("monkey: %lld events (%lld on the studio, %lld in its edit mode)\n", events_,
                    result_.studioEvents, result_.editEvents);
        std::fflush(stdout);
    }
    ++depth_;
    if (walk_)
        WalkHistory();
    else
        Act();
    --depth_;
    if (const QString fault = CheckInvariants(); !fault.isEmpty())
        Fail(fault);
    else if (const QString stuck = CheckBoxCloses(); !stuck.isEmpty())
        Fail(stuck);
}

// A message box gives way to Enter, Escape or its OK button, which the run sends often: one
// that stays on top for hundreds of events in a row no longer takes input.
QString Monkey::CheckBoxCloses() {
    constexpr int kMostEventsOnOneBox = 500;
    QWidget* top = QApplication::activeModalWidget();
    // The cast gives null for no window as well as for any other dialog, so both end the row and
    // set the count back.
    if (!qobject_cast<QMessageBox*>(top)) {
        boxOnTop_ = nullptr;
        eventsOnBox_ = 0;
        return {};
    }
    // boxOnTop_ becomes null when its box is destroyed, so a new box at the same address still
    // starts a new count.
    if (top != boxOnTop_) {
        boxOnTop_ = top;
        eventsOnBox_ = 0;
    }
    // The 501st event in a row with the same box is the first to be reported.
    if (++eventsOnBox_ <= kMostEventsOnOneBox)
        return {};
    return QStringLiteral("the message box \"%1\" stayed open for %2 events")
        .arg(static_cast<QMessageBox*>(top)->text())
        .arg(eventsOnBox_);
}

// Closes the window on top as a user would: Escape, and the close button of the title bar
// for a window that ignores Escape.
void Monkey::CloseTop() {
    QWidget* top = TopWidget();
    // events_ no longer grows here, so the attempts are added to give the watchdog a new number
    // each time.
    heartbeat_ = events_ + ++closeAttempts_;
    // After a thousand attempts the window is reported and put away by force; without that, Step
    // would go on closing it without end.
    if (closeAttempts_ > 1000) {
        Fail(QStringLiteral("%1 does not close").arg(top->metaObject()->className()));
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        top->hide();
    } else if (closeAttempts_ % 4 != 0) {
        Log(QStringLiteral("closing %1 with Escape").arg(top->metaObject()->className()));
        Key(top, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    } else {
        Log(QStringLiteral("closing %1 from its title bar").arg(top->metaObject()->className()));
        top->close();
    }
}

// A visible control of the window; often one of its enabled buttons, as users go for those.
QWidget* Monkey::RandomChild(QWidget* top) {
    // Decided once for the whole search. With it, only enabled buttons qualify; without it,
    // disabled controls do too, as users click on those as well.
    const bool button = Chance(40);
    // The test on window() leaves out the contents of dialogs and studios: these are children of
    // the main window in Qt's tree but windows of their own.
    std::vector<QWidget*> children;
    for (QWidget* w : top->findChildren<QWidget*>())
        if (w->window() == top && w->isVisible() && w->width() > 0 && w->height() > 0 &&
            !InGrid(w) && (!button || (qobject_cast<QAbstractButton*>(w) && w->isEnabled())))
            children.push_back(w);
    // No enabled button was found, so the choice is drawn again. The call ends once the draw falls
    // on "any control", which it does six times in ten.
    if (children.empty() && button)
        return RandomChild(top);
    // A window without usable controls, such as a menu, is used itself.
    if (children.empty())
        return top;
    return Pick(children);
}

QPoint Monkey::RandomPointIn(QWidget* widget) {
    // Next gives 0 to width - 1, so the point lies inside the control. It is then converted to the
    // window's coordinates, which Mouse expects.
    const QPoint local(static_cast<int>(Next(static_cast<std::uint64_t>(widget->width()))),
                       static_cast<int>(Next(static_cast<std::uint64_t>(widget->height()))));
    return widget->mapTo(widget->window(), local);
}

void Monkey::Mouse(QWidget* top, QPoint pos, Qt::MouseButton button, QEvent::Type type,
                   Qt::KeyboardModifiers mods) {
    QWindow* window = top->windowHandle();
    if (!window || !window->isVisible())
        return;
    if (type == QEvent::MouseButtonPress)
        buttons_ |= button;
    else if (type == QEvent::MouseButtonRelease)
        buttons_ &= ~button;
    timestamp_ += 20;
    qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), buttons_,
                        type == QEvent::MouseMove ? Qt::NoButton : button, type, mods,
                        static_cast<int>(timestamp_ & 0x3FFFFFFF));
}

void Monkey::Key(QWidget* top, int key, Qt::KeyboardModifiers mods, const QString& text,
                 int repeats) {
    QPointer<QWindow> window = top->windowHandle();
    if (!window || !window->isVisible())
        return;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text, false, 1);
    for (int i = 0; i < repeats && window && window->isVisible(); ++i) {
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text, true, 1);
        if (window && window->isVisible())
            qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text, true, 1);
    }
    // The press may have closed the window (Escape, Enter on a default button).
    if (window && window->isVisible())
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text, false, 1);
}

void Monkey::TypeText(QWidget* top, const QString& text) {
    QPointer<QWidget> target = top;
    for (const QChar c : text) {
        if (!target || !target->isVisible())
            return;
        // Letters are counted from A, so x becomes Key_A + 23, which is Key_X. Digits and signs
        // can use their character code, as Qt's key values are the same there.
        const int key = c == QLatin1Char('\t') ? Qt::Key_Tab
                        : c.isLetter()         ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                               : c.unicode();
        Key(target, key, Qt::NoModifier, QString(c));
    }
}

void Monkey::Drop(const QString& fileName) {
    TForm1* form = windows_->Form1;
    // The events only point to this data, so it has to live until the drop has been handled, even
    // when the drop opens a message box.
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(fileName)});
    // A point within the main window's 740 by 545 pixels.
    const QPointF pos(Next(740), Next(545));
    // The window is asked first, as in a real drag: a file it does not accept on entering is not
    // dropped at all.
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(form, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent drop(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &drop);
}

void Monkey::Act() {
    QWidget* top = TopWidget();
    if (top == windows_->Form1)
        top = UnblockedWindow();
    // The only boxes the program shows are its own reports; any other text is an exception
    // that escaped a handler.
    if (const auto* box = qobject_cast<QMessageBox*>(top)) {
        static const QStringList known = {QStringLiteral("Can't load selected picture!"),
                                          QStringLiteral("Can't load project!"),
                                          QStringLiteral("Can't save project!"),
                                          QStringLiteral("Can't find the project's picture!"),
                                          QStringLiteral("Can't save picture!"),
                                          QStringLiteral("Can't save over the picture being "
                                                         "converted!"),
                                          QStringLiteral("Can't load selected palette!"),
                                          QStringLiteral("Can't save selected palette!"),
                                          QStringLiteral("Can't load selected font!"),
                                          QStringLiteral("Not Integer value!"),
                                          QStringLiteral("Type number in range 0-255!")};
        // A file that is no logo is refused with its reason after the message.
        const bool logo = box->text().startsWith(QStringLiteral("Can't load logo! "));
        if (!known.contains(box->text()) && !logo)
            Fail(QStringLiteral("a message box says \"%1\"").arg(box->text()));
    }
    // Now and then the user clicks the main window behind an open dialog.
    if (top != windows_->Form1 && Chance(3))
        top = windows_->Form1;
    const char* name = top->metaObject()->className();
    ++tally_[QStringLiteral("window ") + QString::fromLatin1(name)];
    if (const auto* box = qobject_cast<QMessageBox*>(top))
        ++tally_[QStringLiteral("box ") + box->text()];
    if (auto* studio = qobject_cast<StudioWindow*>(top)) {
        ++result_.studioEvents;
        if (studio->Edits->EditAction->isChecked())
            ++result_.editEvents;
        // Much of the studio's time goes to its edit mode and its history on purpose.
        if (Chance(options_.studio ? 55 : 35) && ActOnStudio(*studio))
            return;
    }
    int roll = static_cast<int>(Next(100));
    // Away from the grid: a click elsewhere instead of keys into it.
    if (InGrid(top->focusWidget()))
        roll = 0;

    if (roll < 34) {
        QWidget* child = RandomChild(top);
        const QPoint pos = RandomPointIn(child);
        const bool right = Chance(12);
        Log(QStringLiteral("%1: %2 click on %3 at %4,%5")
                .arg(name, right ? QStringLiteral("right") : QStringLiteral("left"),
                     child->metaObject()->className())
                .arg(pos.x())
                .arg(pos.y()));
        const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
        QPointer<QWidget> guard = top;
        Mouse(top, pos, button, QEvent::MouseButtonPress);
        // A press may open a menu; the release then belongs to whatever is on top.
        Mouse(guard ? guard.data() : TopWidget(), pos, button, QEvent::MouseButtonRelease);
        timestamp_ += 1000; // no accidental double click with the next event
    } else if (roll < 39) {
        QWidget* child = RandomChild(top);
        const QPoint pos = RandomPointIn(child);
        Log(QStringLiteral("%1: double click on %2 at %3,%4")
                .arg(name, child->metaObject()->className())
                .arg(pos.x())
                .arg(pos.y()));
        QPointer<QWidget> guard = top;
        for (int i = 0; i < 2 && guard; ++i) {
            Mouse(guard, pos, Qt::LeftButton, QEvent::MouseButtonPress);
            if (guard)
                Mouse(guard, pos, Qt::LeftButton, QEvent::MouseButtonRelease);
        }
        if (buttons_ != Qt::NoButton)
            Mouse(TopWidget(), pos, Qt::LeftButton, QEvent::MouseButtonRelease);
        timestamp_ += 1000;
    } else if (roll < 48) {
        QWidget* child = RandomChild(top);
        QPoint pos = RandomPointIn(child);
        const QPoint end = Chance(50) ? RandomPointIn(child) : RandomPointIn(top);
        const int moves = 1 + static_cast<int>(Next(6));
        Log(QStringLiteral("%1: drag on %2 from %3,%4 to %5,%6 in %7 moves")
                .arg(name, child->metaObject()->className())
                .arg(pos.x())
                .arg(pos.y())
                .arg(end.x())
                .arg(end.y())
                .arg(moves));
        QPointer<QWidget> guard = top;
        Mouse(top, pos, Qt::LeftButton, QEvent::MouseButtonPress);
        const QPoint from = pos;
        for (int i = 1; i <= moves && guard; ++i) {
            pos = from + (end - from) * i / moves;
            Mouse(guard, pos, Qt::LeftButton, QEvent::MouseMove);
        }
        Mouse(guard ? guard.data() : TopWidget(), pos, Qt::LeftButton, QEvent::MouseButtonRelease);
        timestamp_ += 1000;
    } else if (roll < 52) {
        QWidget* child = RandomChild(top);
        const QPoint local(static_cast<int>(Next(static_cast<std::uint64_t>(child->width()))),
                           static_cast<int>(Next(static_cast<std::uint64_t>(child->height()))));
        const int delta = Chance(50) ? 120 : -120;
        Log(QStringLiteral("%1: wheel %2 on %3")
                .arg(name)
                .arg(delta)
                .arg(child->metaObject()->className()));
        QWheelEvent wheel(local, child->mapToGlobal(local), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(child, &wheel);
    } else if (roll < 80) {
        struct KeyChoice {
            int key;
            const char* text;
            Qt::KeyboardModifiers mods;
        };
        static const std::vector<KeyChoice> keys = {
            {Qt::Key_Return, "\r", Qt::NoModifier},
            {Qt::Key_Enter, "\r", Qt::KeypadModifier},
            {Qt::Key_Escape, "\x1b", Qt::NoModifier},
            {Qt::Key_Tab, "\t", Qt::NoModifier},
            {Qt::Key_Backtab, "", Qt::ShiftModifier},
            {Qt::Key_Up, "", Qt::NoModifier},
            {Qt::Key_Down, "", Qt::NoModifier},
            {Qt::Key_Left, "", Qt::NoModifier},
            {Qt::Key_Right, "", Qt::NoModifier},
            {Qt::Key_Home, "", Qt::NoModifier},
            {Qt::Key_End, "", Qt::NoModifier},
            {Qt::Key_PageUp, "", Qt::NoModifier},
            {Qt::Key_PageDown, "", Qt::NoModifier},
            {Qt::Key_Space, " ", Qt::NoModifier},
            {Qt::Key_Backspace, "\b", Qt::NoModifier},
            {Qt::Key_Delete, "", Qt::NoModifier},
            {Qt::Key_F2, "", Qt::NoModifier},
            {Qt::Key_A, "", Qt::ControlModifier},
            {Qt::Key_V, "", Qt::ControlModifier},
            {Qt::Key_1, "1", Qt::NoModifier},
            {Qt::Key_0, "0", Qt::NoModifier},
            {Qt::Key_Minus, "-", Qt::NoModifier},
            {Qt::Key_X, "x", Qt::NoModifier},
            // The studio's keys, and the main window's way to it.
            {Qt::Key_T, "", Qt::ControlModifier},
            {Qt::Key_S, "", Qt::ControlModifier},
            {Qt::Key_B, "b", Qt::NoModifier},
            {Qt::Key_Plus, "+", Qt::ControlModifier},
            {Qt::Key_0, "", Qt::ControlModifier},
            {Qt::Key_Z, "", Qt::ControlModifier}, // the studio's Undo and Redo
            {Qt::Key_Y, "", Qt::ControlModifier},
        };
        const KeyChoice& k = Pick(keys);
        Log(QStringLiteral("%1: key %2%3 (focus %4)")
                .arg(name, k.mods & Qt::ControlModifier ? QStringLiteral("Ctrl+") : QString(),
                     QKeySequence(k.key).toString(),
                     top->focusWidget()
                         ? QString::fromLatin1(top->focusWidget()->metaObject()->className())
                         : QStringLiteral("none")));
        // B is held at times, as a user looking at the input does: the key repeats.
        const int repeats = k.key == Qt::Key_B && Chance(50) ? 1 + static_cast<int>(Next(5)) : 0;
        Key(top, k.key, k.mods, QString::fromLatin1(k.text), repeats);
    } else if (roll < 95) {
        static const QString alphabet = QStringLiteral("0123456789012345-+.,e xazQ");
        static const QStringList words = {QStringLiteral("256"),  QStringLiteral("255"),
                                          QStringLiteral("-1"),   QStringLiteral("99999999999"),
                                          QStringLiteral("0x10"), QStringLiteral("1e3"),
                                          QStringLiteral("320"),  QStringLiteral("-0")};
        QString text;
        if (Chance(30)) {
            text = Pick(words);
        } else {
            const int length = 1 + static_cast<int>(Next(4));
            for (int i = 0; i < length; ++i)
                text += alphabet[static_cast<qsizetype>(
                    Next(static_cast<std::uint64_t>(alphabet.size())))];
        }
        Log(QStringLiteral("%1: type \"%2\" (focus %3)")
                .arg(name, text,
                     top->focusWidget()
                         ? QString::fromLatin1(top->focusWidget()->metaObject()->className())
                         : QStringLiteral("none")));
        TypeText(top, text);
    } else if (roll < 97 && top == windows_->Form1 && !QApplication::activeModalWidget()) {
        const QString file = Chance(50) ? Pick(pictures_) : Pick(broken_);
        Log(QStringLiteral("drop %1 on the main window").arg(file));
        Drop(file);
    } else if (roll < 97 && top != windows_->Form1 && !top->isModal() &&
               top != QApplication::activePopupWidget()) {
        Log(QStringLiteral("%1: closed from its title bar").arg(name));
        top->close();
    } else {
        // Hovering, as a user moving over the window does.
        const QPoint pos = RandomPointIn(RandomChild(top));
        Log(QStringLiteral("%1: move to %2,%3").arg(name).arg(pos.x()).arg(pos.y()));
        Mouse(top, pos, Qt::NoButton, QEvent::MouseMove);
    }
}

// ---- The studio's edit mode -----------------------------------------------------------------

std::optional<QPoint> Monkey::InSight(QWidget* widget, QPoint local) const {
    if (!widget || !widget->isVisible() || !widget->visibleRegion().contains(local))
        return std::nullopt;
    return widget->mapTo(widget->window(), local);
}

bool Monkey::Click(QWidget* widget, QPoint local, Qt::MouseButton button,
                   Qt::KeyboardModifiers mods) {
    const auto pos = InSight(widget, local);
    if (!pos)
        return false;
    QPointer<QWidget> window = widget->window();
    Mouse(window, *pos, button, QEvent::MouseButtonPress, mods);
    // A press may open a menu; the release then belongs to whatever is on top.
    Mouse(window ? window.data() : TopWidget(), *pos, button, QEvent::MouseButtonRelease, mods);
    timestamp_ += 1000;
    return true;
}

bool Monkey::ClickAction(QToolBar* bar, QAction* action) {
    QWidget* button = bar->widgetForAction(action);
    if (!button || !button->isEnabled())
        return false;
    Log(QStringLiteral("studio: clicks \"%1\"").arg(action->text()));
    return Click(button, button->rect().center(), Qt::LeftButton);
}

bool Monkey::ChooseFromMenu(StudioWindow& studio, const QString& title, QAction* action) {
    QMenuBar* bar = studio.menuBar();
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == title)
            menuAction = a;
    if (!menuAction || !action)
        return false;
    Log(QStringLiteral("studio: menu %1, \"%2\"").arg(title, action->text()));
    if (!Click(bar, bar->actionGeometry(menuAction).center(), Qt::LeftButton))
        return false;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return true;
    Click(menu, menu->actionGeometry(action).center(), Qt::LeftButton);
    // A disabled entry leaves the menu open.
    if (QApplication::activePopupWidget() == menu)
        Key(menu, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    return true;
}

std::optional<QPoint> Monkey::OutputPoint(StudioWindow& studio) {
    const std::vector<int>& shown = studio.ShownPictures();
    const auto it = std::find(shown.begin(), shown.end(), static_cast<int>(StudioWindow::kOutput));
    const ViewLayout& layout = studio.Canvas->Layout();
    const auto slot = static_cast<std::size_t>(it - shown.begin());
    if (it == shown.end() || slot >= layout.places.size())
        return std::nullopt;
    const ViewSlot& place = layout.places[slot];
    if (place.width <= 0 || place.height <= 0)
        return std::nullopt;
    // The view may be scrolled: a few tries at a point in sight.
    for (int i = 0; i < 8; ++i) {
        const QPoint local(
            place.left + static_cast<int>(Next(static_cast<std::uint64_t>(place.width))),
            place.top + static_cast<int>(Next(static_cast<std::uint64_t>(place.height))));
        if (InSight(studio.Canvas, local))
            return local;
    }
    return std::nullopt;
}

bool Monkey::PaintStroke(StudioWindow& studio, bool shift) {
    const auto start = OutputPoint(studio);
    if (!start) {
        // Out of sight: the user shows the output alone, or the whole view (Ctrl+0).
        ++tally_[QStringLiteral("strokes left out: the output is not in sight")];
        if (!studio.OutputOnlyBox->isChecked() && Chance(50)) {
            Log(QStringLiteral("studio: clicks \"Output only\""));
            return Click(studio.OutputOnlyBox, QPoint(8, studio.OutputOnlyBox->height() / 2),
                         Qt::LeftButton);
        }
        Log(QStringLiteral("studio: Ctrl+0"));
        Key(&studio, Qt::Key_0, Qt::ControlModifier, QString());
        return true;
    }
    const Qt::KeyboardModifiers mods = shift || Chance(30) ? Qt::ShiftModifier : Qt::NoModifier;
    const int moves = static_cast<int>(Next(8));
    Log(QStringLiteral("studio: paints%1 from %2,%3 in %4 moves")
            .arg(mods ? QStringLiteral(" with Shift") : QString())
            .arg(start->x())
            .arg(start->y())
            .arg(moves));
    QPointer<QWidget> window = &studio;
    QWidget* canvas = studio.Canvas;
    QPoint at = canvas->mapTo(&studio, *start);
    Mouse(&studio, at, Qt::LeftButton, QEvent::MouseButtonPress, mods);
    for (int i = 0; i < moves && window; ++i) {
        at += QPoint(static_cast<int>(Next(41)) - 20, static_cast<int>(Next(41)) - 20);
        Mouse(window, at, Qt::LeftButton, QEvent::MouseMove, mods);
    }
    Mouse(window ? window.data() : TopWidget(), at, Qt::LeftButton, QEvent::MouseButtonRelease,
          mods);
    timestamp_ += 1000;
    return true;
}

bool Monkey::PickOnOutput(StudioWindow& studio) {
    const auto at = OutputPoint(studio);
    if (!at)
        return false;
    Log(QStringLiteral("studio: right click on the output at %1,%2").arg(at->x()).arg(at->y()));
    return Click(studio.Canvas, *at, Qt::RightButton);
}

bool Monkey::ActOnCharset(StudioWindow& studio) {
    CharsetView* charset = studio.Charset;
    const int count = charset->CharCount();
    if (count <= 0)
        return false;
    // A character of the grid in sight, or none after a few tries.
    const auto tile = [&]() -> std::optional<int> {
        for (int i = 0; i < 8; ++i) {
            const int code = static_cast<int>(Next(static_cast<std::uint64_t>(count)));
            if (InSight(charset, charset->TileRect(code).center()))
                return code;
        }
        return std::nullopt;
    };
    const auto from = tile();
    if (!from)
        return false;
    const QPoint at = charset->TileRect(*from).center();
    const int roll = static_cast<int>(Next(100));
    if (roll < 40) {
        Log(QStringLiteral("studio: double click on character %1").arg(*from));
        const QPoint pos = *InSight(charset, at);
        QPointer<QWidget> window = &studio;
        for (int i = 0; i < 2 && window; ++i) {
            Mouse(window, pos, Qt::LeftButton, QEvent::MouseButtonPress);
            if (window)
                Mouse(window, pos, Qt::LeftButton, QEvent::MouseButtonRelease);
        }
        timestamp_ += 1000;
        return true;
    }
    if (roll < 55) {
        Log(QStringLiteral("studio: Ctrl+click on character %1").arg(*from));
        return Click(charset, at, Qt::LeftButton, Qt::ControlModifier);
    }
    const auto onto = tile();
    if (!onto)
        return false;
    Log(QStringLiteral("studio: drags character %1 onto %2").arg(*from).arg(*onto));
    QPointer<QWidget> window = &studio;
    const QPoint start = *InSight(charset, at);
    const QPoint end = charset->mapTo(&studio, charset->TileRect(*onto).center());
    Mouse(&studio, start, Qt::LeftButton, QEvent::MouseButtonPress);
    for (int i = 1; i <= 3 && window; ++i)
        Mouse(window, start + (end - start) * i / 3, Qt::LeftButton, QEvent::MouseMove);
    Mouse(window ? window.data() : TopWidget(), end, Qt::LeftButton, QEvent::MouseButtonRelease);
    timestamp_ += 1000;
    return true;
}

bool Monkey::ActOnCharEditor(StudioWindow& studio) {
    CharEditor* editor = studio.Edits->Editor();
    if (!editor || !editor->isVisible())
        return ActOnCharset(studio);
    if (Chance(8)) {
        Log(QStringLiteral("character editor: Escape"));
        Key(editor, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        return true;
    }
    const int clicks = 1 + static_cast<int>(Next(4));
    QPointer<CharEditor> guard = editor;
    for (int i = 0; i < clicks && guard && guard->isVisible(); ++i) {
        const int x = static_cast<int>(Next(8));
        const int y = static_cast<int>(Next(8));
        const bool right = Chance(30);
        Log(QStringLiteral("character editor: %1 click on pixel %2,%3")
                .arg(right ? QStringLiteral("right") : QStringLiteral("left"))
                .arg(x)
                .arg(y));
        Click(guard, guard->PixelCentre(x, y), right ? Qt::RightButton : Qt::LeftButton);
    }
    return true;
}

bool Monkey::ActOnInspector(StudioWindow& studio) {
    StudioEdits& edits = *studio.Edits;
    if (!edits.CellColourBox->isEnabled())
        return PickOnOutput(studio);
    if (Chance(40)) {
        Log(QStringLiteral("studio: clicks \"Multicolour\" of the cell"));
        return Click(edits.CellMultiBox, QPoint(8, edits.CellMultiBox->height() / 2),
                     Qt::LeftButton);
    }
    // The own colour from the list: opened, a few steps, Enter.
    QComboBox* box = edits.CellColourBox;
    Log(QStringLiteral("studio: opens the cell's colour list"));
    if (!Click(box, box->rect().center(), Qt::LeftButton))
        return false;
    if (QWidget* list = QApplication::activePopupWidget()) {
        const int steps = 1 + static_cast<int>(Next(3));
        const int key = Chance(50) ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i < steps; ++i)
            Key(list, key, Qt::NoModifier, QString());
        if (QWidget* still = QApplication::activePopupWidget())
            Key(still, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    return true;
}

bool Monkey::UndoBurst(StudioWindow& studio) {
    StudioEdits& edits = *studio.Edits;
    const int steps = 1 + static_cast<int>(Next(6));
    QPointer<StudioWindow> guard = &studio;
    for (int i = 0; i < steps && guard && !QApplication::activeModalWidget(); ++i) {
        switch (Next(8)) {
        case 0:
            Log(QStringLiteral("studio: Ctrl+Shift+Z"));
            Key(guard, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
            break;
        case 1:
            Log(QStringLiteral("studio: Ctrl+Y"));
            Key(guard, Qt::Key_Y, Qt::ControlModifier, QString());
            break;
        case 2:
            ChooseFromMenu(*guard, QStringLiteral("&Edit"),
                           Chance(60) ? guard->UndoAction : guard->RedoAction);
            break;
        case 3:
        case 4:
            ClickAction(edits.Bar, Chance(60) ? edits.UndoAction : edits.RedoAction);
            break;
        default:
            Log(QStringLiteral("studio: Ctrl+Z"));
            Key(guard, Qt::Key_Z, Qt::ControlModifier, QString());
            break;
        }
    }
    return true;
}

bool Monkey::ChangePanel(StudioWindow& studio) {
    const int roll = static_cast<int>(Next(100));
    if (roll < 45) {
        QSpinBox* limit = studio.LimitBox;
        if (!Click(limit, QPoint(6, limit->height() / 2), Qt::LeftButton))
            return false;
        if (Chance(50)) {
            const int key = Chance(50) ? Qt::Key_Up : Qt::Key_Down;
            Log(QStringLiteral("studio: charset limit %1").arg(key == Qt::Key_Up ? "up" : "down"));
            Key(&studio, key, Qt::NoModifier, QString(), static_cast<int>(Next(3)));
        } else {
            static const QStringList limits = {QStringLiteral("8"),   QStringLiteral("16"),
                                               QStringLiteral("64"),  QStringLiteral("128"),
                                               QStringLiteral("136"), QStringLiteral("200"),
                                               QStringLiteral("256")};
            const QString value = Pick(limits);
            Log(QStringLiteral("studio: charset limit %1 typed").arg(value));
            Key(&studio, Qt::Key_A, Qt::ControlModifier, QString());
            TypeText(&studio, value);
            Key(&studio, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        }
        return true;
    }
    if (roll < 65) {
        SwatchRow* row =
            Pick(std::vector<SwatchRow*>(studio.RegisterRows.begin(), studio.RegisterRows.end()));
        const int code = static_cast<int>(Next(16));
        Log(QStringLiteral("studio: shared colour swatch %1").arg(code));
        return Click(row, row->SwatchCentre(code), Qt::LeftButton);
    }
    QComboBox* box = Pick(std::vector<QComboBox*>{studio.DitherBox, studio.ResolutionBox,
                                                  studio.MethodBox, studio.MatchBox});
    Log(QStringLiteral("studio: opens the list of %1").arg(box->currentText()));
    if (!Click(box, box->rect().center(), Qt::LeftButton))
        return false;
    if (QWidget* list = QApplication::activePopupWidget()) {
        Key(list, Chance(50) ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier, QString());
        if (QWidget* still = QApplication::activePopupWidget())
            Key(still, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    return true;
}

bool Monkey::ActOnStudio(StudioWindow& studio) {
    StudioEdits& edits = *studio.Edits;
    // A studio opened on no picture shows nothing to edit: the user opens one (the file
    // dialog's answer is a photograph half of the time).
    if (!studio.Shown() && Chance(30))
        return ChooseFromMenu(studio, QStringLiteral("&File"), studio.OpenAction);
    if (!edits.EditAction->isChecked() || Chance(2)) {
        if (Chance(60)) {
            Log(QStringLiteral("studio: key E (focus %1)")
                    .arg(studio.focusWidget()
                             ? QString::fromLatin1(studio.focusWidget()->metaObject()->className())
                             : QStringLiteral("none")));
            Key(&studio, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
            return true;
        }
        return ClickAction(edits.Bar, edits.EditAction);
    }
    const int roll = static_cast<int>(Next(100));
    if (roll < 24)
        return PaintStroke(studio);
    if (roll < 31)
        return PickOnOutput(studio);
    if (roll < 36) {
        QToolButton* button =
            Pick(std::vector<QToolButton*>(edits.ColourButtons.begin(), edits.ColourButtons.end()));
        return button && ClickAction(edits.Bar, button->defaultAction());
    }
    if (roll < 44)
        return ActOnInspector(studio);
    if (roll < 55)
        return ActOnCharset(studio);
    if (roll < 62)
        return ActOnCharEditor(studio);
    if (roll < 68) {
        QAction* action =
            Pick(std::vector<QAction*>{edits.LocksAction, edits.UnlockCellAction,
                                       edits.ClearLocksAction, edits.UnlockCellAction});
        return ClickAction(edits.Bar, action);
    }
    if (roll < 84)
        return UndoBurst(studio);
    if (roll < 95)
        return ChangePanel(studio);
    // A history with no steps gets a few strokes first.
    QPointer<StudioWindow> guard = &studio;
    for (int i = 0; i < 4 && guard && guard->History()->Stack()->index() == 0 && !studio.Stale();
         ++i)
        PaintStroke(studio, true);
    if (guard && !QApplication::activeModalWidget())
        StartHistoryWalk(studio);
    return true;
}

// Where the studio's logo came from, for a fault's message.
QString WhatStudioShows(const StudioWindow& studio) {
    const RoadChoices choices = studio.Choices();
    const KeptLogo* kept = studio.History()->Find(choices);
    const QUndoStack* stack = studio.History()->Stack();
    return QStringLiteral(" (%1; the history at %2 of %3, \"%4\", its limit %5%6)")
        .arg(studio.ShowsEdited()                           ? "edited"
             : kept && kept->result.get() == studio.Shown() ? "the logo kept"
             : kept                                         ? "another logo than the one kept"
                                                            : "no logo kept")
        .arg(stack->index())
        .arg(stack->count())
        .arg(stack->undoText())
        .arg(studio.History()->Current().choices.maxChars)
        .arg(studio.History()->CurrentPoint().edited ? ", edited" : "");
}

QByteArray ShownPrg(const StudioWindow& studio) {
    C64CharImage image = studio.Shown()->image;
    return FromBytes(image.BuildPrgImage());
}

// Some steps of the history undone, then all of them done again: each step comes back to the
// very program file of its point, whether it was an edit or a choice of the panel (a logo
// kept, or made again by the road), and the last to the one the walk started from.
void Monkey::StartHistoryWalk(StudioWindow& studio) {
    StudioEdits& edits = *studio.Edits;
    const int index = studio.History()->Stack()->index();
    QWidget* undo = edits.Bar->widgetForAction(edits.UndoAction);
    QWidget* redo = edits.Bar->widgetForAction(edits.RedoAction);
    const char* why =
        index == 0                                                               ? "no step"
        : !studio.Shown()                                                        ? "no logo"
        : studio.RedoLabel->isVisible() && !studio.Stale()                       ? "no logo"
        : QApplication::activePopupWidget() || QApplication::activeModalWidget() ? "a popup"
        : !InSight(undo, undo->rect().center()) || !InSight(redo, redo->rect().center())
            ? "no button"
            : nullptr;
    if (why) {
        ++tally_[QStringLiteral("history walks left out: ") + QString::fromLatin1(why)];
        return;
    }
    walk_ = HistoryWalk{.studio = &studio,
                        .steps = std::min(index, 1 + static_cast<int>(Next(kWalkSteps))),
                        .clicks = 0,
                        .points = {},
                        .index = index,
                        .redoable = edits.RedoAction->isEnabled()};
    Log(QStringLiteral("studio: walks %1 of its %2 steps back and forth")
            .arg(walk_->steps)
            .arg(index));
    ++tally_[QStringLiteral("history walks")];
    // A run going on is waited for: the walk starts from its logo.
    if (!HistoryWalkWaits())
        WalkHistory();
}

bool Monkey::HistoryWalkWaits() {
    if (!walk_)
        return false;
    if (!walk_->studio || !walk_->studio->isVisible()) {
        walk_.reset();
        return false;
    }
    return !QApplication::activeModalWidget() && (walk_->studio->Stale() || walk_->studio->Busy());
}

void Monkey::WalkHistory() {
    HistoryWalk& walk = *walk_;
    StudioWindow* studio = walk.studio;
    // A message, a run that made no logo or a closed studio end the walk: the next events
    // deal with them.
    if (!studio || QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        !studio->Shown() || studio->RedoLabel->isVisible()) {
        ++tally_[QStringLiteral("history walks cut short")];
        walk_.reset();
        Act();
        return;
    }
    ++result_.studioEvents;
    if (studio->Edits->EditAction->isChecked())
        ++result_.editEvents;
    // The point the last click came to (before the first, the one the walk starts from).
    const int index = studio->History()->Stack()->index();
    if (walk.clicks == 0) {
        if (index != walk.index)
            return Fail(
                QStringLiteral("a run moved the history from %1 to %2").arg(walk.index).arg(index));
        walk.points = {ShownPrg(*studio)};
    } else if (walk.clicks <= walk.steps) {
        if (index != walk.index - walk.clicks)
            return Fail(QStringLiteral("%1 steps undone, the history stands at %2 of %3")
                            .arg(walk.clicks)
                            .arg(index)
                            .arg(walk.index));
        walk.points.push_back(ShownPrg(*studio));
    } else if (walk.clicks > walk.steps) {
        const int again = walk.clicks - walk.steps;
        if (index != walk.index - walk.steps + again)
            return Fail(QStringLiteral("%1 of %2 steps done again, the history stands at %3 of %4")
                            .arg(again)
                            .arg(walk.steps)
                            .arg(index)
                            .arg(walk.index));
        if (ShownPrg(*studio) != walk.points[static_cast<std::size_t>(walk.steps - again)])
            return Fail(QStringLiteral("step %1 of %2 done again gives another program file (%3)")
                            .arg(again)
                            .arg(walk.steps)
                            .arg(studio->History()->Stack()->text(index - 1)));
    }
    if (walk.clicks == 2 * walk.steps) {
        if (studio->Edits->RedoAction->isEnabled() != walk.redoable)
            return Fail(QStringLiteral("after a walk through the history Redo is %1")
                            .arg(walk.redoable ? "gone" : "there"));
        ++tally_[QStringLiteral("history walks done")];
        walk_.reset();
        Act();
        return;
    }
    StudioEdits& edits = *studio->Edits;
    QAction* action = walk.clicks < walk.steps ? edits.UndoAction : edits.RedoAction;
    QWidget* button = edits.Bar->widgetForAction(action);
    if (!InSight(button, button->rect().center()) || !action->isEnabled()) {
        ++tally_[QStringLiteral("history walks cut short")];
        walk_.reset();
        Act();
        return;
    }
    Log(QStringLiteral("studio: %1 (walk)").arg(action->text()));
    ++walk.clicks;
    Click(button, button->rect().center(), Qt::LeftButton);
}

// The logo shown is the edit engine's, and the cells it locked are in it as they were locked.
QString Monkey::CheckEdits(const StudioWindow& studio) {
    const StudioEdits& edits = *studio.Edits;
    const C64CharImage& shown = studio.Shown()->image;
    const C64CharImage& edited = edits.Logo().image;
    if (edited.CharCount != shown.CharCount || edited.ScreenCodes != shown.ScreenCodes ||
        edited.ColorRam != shown.ColorRam || edited.BackgroundColor != shown.BackgroundColor ||
        edited.Multicolor1 != shown.Multicolor1 || edited.Multicolor2 != shown.Multicolor2 ||
        !std::equal(edited.Charset.begin(), edited.Charset.begin() + std::max(0, shown.CharCount),
                    shown.Charset.begin()))
        return QStringLiteral("the studio shows another logo than the one it edits");
    // On an area (or at chosen codes) the locks wait for the whole screen.
    if (studio.Shown()->area || !studio.Choices().layout.IsDefault())
        return {};
    const auto locks = edits.Locks();
    const std::vector<LockedCell> engine = LockedCells(edits.Logo());
    if (engine != (locks ? *locks : std::vector<LockedCell>{}))
        return QStringLiteral("the studio keeps %1 locked cells, its logo has %2")
            .arg(locks ? static_cast<int>(locks->size()) : 0)
            .arg(engine.size());
    return {};
}

QString Monkey::CheckSavedFiles() {
    for (const QString& path : FilesIn(saveDir_)) {
        const QString base = QFileInfo(path).fileName();
        const qint64 size = QFileInfo(path).size();
        const auto is = [&base](const char* prefix, const char* suffix) {
            return base.startsWith(QLatin1String(prefix)) && base.endsWith(QLatin1String(suffix));
        };
        qint64 low = -1;
        qint64 high = -1;
        if (is("prg-", ".prg"))
            low = high = kPrgSize;
        else if (is("bmp-", ".bmp"))
            low = high = kBmpSize;
        else if (is("pal-", ".bin"))
            low = high = kPaletteSize;
        else if (is("run-", ".prg"))
            low = 2, high = kRunnableMaxSize;
        else if (is("asm-", "-charset.bin"))
            low = 8, high = 256 * 8;
        else if (is("asm-", "-screen.bin") || is("asm-", "-colour.bin"))
            low = high = 1000;
        else if (is("asm-", ".s") || is("asm-", ".c") || is("asm-", ".h"))
            low = 1, high = 1 << 20;
        else if (is("asm-", ".ctm"))
            low = 12, high = 1 << 20;
        else if (is("run-", ".d64"))
            low = high = static_cast<qint64>(kD64Size);
        else if (is("png-", ".png"))
            low = 24, high = 1 << 24;
        else if (is("proj-", ".mosaikon"))
            low = 2, high = static_cast<qint64>(kMaxProjectBytes);
        if (low < 0)
            return QStringLiteral("unexpected file %1 (%2 bytes) in the save folder")
                .arg(base)
                .arg(size);
        if (size < low || size > high)
            return QStringLiteral("%1 has %2 bytes, not %3 to %4")
                .arg(base)
                .arg(size)
                .arg(low)
                .arg(high);
    }
    return {};
}

// The file a save has just written holds exactly what the image gives for it.
QString Monkey::CheckJustSaved() {
    const QString path = justSaved_;
    justSaved_.clear();
    C64CharImage& image = justSavedImage_;
    switch (justSavedKind_) {
    case SavedKind::Prg:
        if (ReadAll(path) != FromBytes(image.BuildPrgImage()))
            return QStringLiteral("%1 does not hold the image's program file").arg(path);
        break;
    case SavedKind::Runnable:
        if (justSavedFilter_ == 2) {
            const std::string name = QFileInfo(path).completeBaseName().toStdString();
            if (ReadAll(path) != FromBytes(DiskImageBytes(image, name)))
                return QStringLiteral("%1 does not hold the image's disk").arg(path);
        } else if (ReadAll(path) != FromBytes(RunnableProgramBytes(image))) {
            return QStringLiteral("%1 does not hold the image's runnable program").arg(path);
        }
        break;
    case SavedKind::Assembler:
        if (justSavedFilter_ == 1 &&
            ReadAll(path) != QByteArray::fromStdString(AssemblerSource(image)))
            return QStringLiteral("%1 does not hold the image's assembler source").arg(path);
        if (justSavedFilter_ == 3) {
            const QString prefix = path.left(path.size() - 2);
            const CSource c = CSourceFiles(image, prefix.toStdString());
            if (ReadAll(path) != QByteArray::fromStdString(c.source) ||
                ReadAll(prefix + QStringLiteral(".h")) != QByteArray::fromStdString(c.header))
                return QStringLiteral("%1 does not hold the image's C source").arg(path);
        }
        if (justSavedFilter_ == 4 && ReadAll(path) != FromBytes(CharPadProjectBytes(image)))
            return QStringLiteral("%1 does not hold the image's CharPad project").arg(path);
        break;
    case SavedKind::Png: {
        const int scale = justSavedFilter_ <= kPngScales ? justSavedFilter_ : 1;
        if (PngSize(ReadAll(path)) != QSize(320 * scale, 200 * scale))
            return QStringLiteral("%1 is not a PNG of the output enlarged %2 times")
                .arg(path)
                .arg(scale);
        break;
    }
    case SavedKind::Project: {
        // The project reads back as the studio's choices and names the studio's picture.
        const std::string file = QFile::encodeName(path).toStdString();
        const ProjectReadResult read = ReadProjectFile(file);
        if (!read.project)
            return QStringLiteral("%1 does not read back: %2")
                .arg(path, QString::fromStdString(read.error));
        if (!SameChoices(read.project->choices, justSavedChoices_))
            return QStringLiteral("%1 does not hold the studio's choices").arg(path);
        // And the logo edited by hand where the history stood at one, byte for byte.
        if (read.project->edited.has_value() != (justSavedEdited_ != nullptr))
            return QStringLiteral("%1 %2 the logo edited by hand")
                .arg(path, justSavedEdited_ ? "leaves out" : "holds");
        if (justSavedEdited_) {
            C64CharImage saved = read.project->edited->image;
            C64CharImage edited = justSavedEdited_->image;
            if (saved.BuildPrgImage() != edited.BuildPrgImage() ||
                read.project->edited->locked != justSavedEdited_->locked)
                return QStringLiteral("%1 holds another logo than the one edited").arg(path);
        }
        const QString picture = QFile::decodeName(
            QByteArray::fromStdString(ResolvePicture(read.project->picture, file)));
        if (QFileInfo(picture).canonicalFilePath() !=
            QFileInfo(justSavedPicture_).canonicalFilePath())
            return QStringLiteral("%1 names %2, not the studio's picture %3")
                .arg(path, picture, justSavedPicture_);
        break;
    }
    case SavedKind::Bmp:
    case SavedKind::Palette:
        break;
    }
    return {};
}

QString Monkey::CheckInvariants() {
    const TForm1& w = *windows_->Form1;
    const bool registers = w.RadioGroup1->isEnabled();
    if (w.RadioGroup2->isEnabled() != registers || w.RadioGroup3->isEnabled() != registers)
        return QStringLiteral("the three register groups are not enabled alike");
    std::uint32_t s = 0;
    const bool flags[kBitCount] = {w.Button1->isEnabled(),
                                   w.Button2->isEnabled(),
                                   w.Button3->isEnabled(),
                                   w.Button6->isEnabled(),
                                   w.Button4->isEnabled(),
                                   w.Button5->isEnabled(),
                                   w.Button7->isEnabled(),
                                   w.RadioGroup4->isEnabled(),
                                   w.RadioGroup6->isEnabled(),
                                   w.RadioGroup5->isEnabled(),
                                   registers,
                                   w.TrackBar1->isEnabled(),
                                   w.PopupMenu1->AutoPopup(),
                                   w.PopupMenu2->AutoPopup(),
                                   w.RadioGroup4->ItemIndex() == mosaikon::kDitherNone};
    for (std::uint32_t b = 0; b < kBitCount; ++b)
        s = Set(s, static_cast<Bit>(b), flags[b]);
    statesSeen_.insert(s);
    if (!states_.contains(s))
        return QStringLiteral("the controls are in no workflow state: ") + DescribeState(s);

    const C64CharImage& image = *w.CharImage;
    const int count = image.GetCharCount();
    const int position = w.TrackBar1->Position();
    if (count < 0 || count > kCellCount)
        return QStringLiteral("charset of %1 characters").arg(count);
    if (w.Button4->isEnabled() && count > std::min(position, kPrgCharsetCapacity))
        return QStringLiteral("Save PRG is enabled with %1 characters (limit %2)")
            .arg(count)
            .arg(position);
    if (w.Button6->isEnabled() && count <= position)
        return QStringLiteral("Reduce is enabled though %1 characters fit %2")
            .arg(count)
            .arg(position);
    for (int code : image.ScreenCodes)
        if (code < 0 || (count > 0 && code >= count))
            return QStringLiteral("screen code %1 outside a charset of %2").arg(code).arg(count);
    if (position % 8 != 0 || position < 128 || position > 256 || image.GetMaxChars() != position ||
        w.Label5->text() != QString::number(position))
        return QStringLiteral("track bar at %1, charset limit %2, label \"%3\"")
            .arg(position)
            .arg(image.GetMaxChars())
            .arg(w.Label5->text());
    const QString panel0 = w.StatusBar1->PanelText(0);
    const QString panel1 = w.StatusBar1->PanelText(1);
    if (!panel0.isEmpty() && panel0 != QString::fromStdString(ProcessedCharsText(image)))
        return QStringLiteral("status \"%1\" does not match the image").arg(panel0);
    if (!panel1.isEmpty() && panel1 != QString::fromStdString(CharsetSizeText(image)))
        return QStringLiteral("status \"%1\" does not match the image").arg(panel1);
    if (image.GetHiresCount() + image.GetMultiCount() != (panel0.isEmpty() ? 0 : kCellCount))
        return QStringLiteral("%1 hires and %2 multicolour cells")
            .arg(image.GetHiresCount())
            .arg(image.GetMultiCount());
    // Between showings of the palette dialog its copy is the palette in force (checked once
    // the handler that showed it has returned).
    if (depth_ == 0 && !windows_->Form3->isVisible() &&
        windows_->Form3->EditPalette != w.WorkPalette)
        return QStringLiteral("the palette dialog's copy differs from the working palette");
    if (const QString fault = CheckStudios(); !fault.isEmpty())
        return fault;
    if (savedSomething_) {
        savedSomething_ = false;
        // A save that failed shows its message and writes nothing (a file of the name saved
        // before stays as it was).
        if (!justSaved_.isEmpty() && QFileInfo::exists(justSaved_) &&
            QFileInfo(justSaved_).lastModified() != justSavedBefore_) {
            const QString fault = CheckJustSaved();
            if (!fault.isEmpty())
                return fault;
        }
        justSaved_.clear();
        return CheckSavedFiles();
    }
    return {};
}

// What every studio shows holds together: the charset fits its limit and the grid shows it;
// once its last change is answered, the logo is that of the panel's choices.
QString Monkey::CheckStudios() {
    for (const StudioWindow* studio : windows_->Form1->findChildren<StudioWindow*>()) {
        const RoadResult* shown = studio->Shown();
        if (!shown)
            continue;
        const C64CharImage& image = shown->image;
        // Cells locked by hand that alone hold the limit's characters or more come through a
        // run all the same, with one character for the rest: a logo that cannot be saved. Its
        // locks cleared by hand, the edited logo stays as it is until the next run. An undo
        // sets the locks of its point at once: while the run for them goes on, the logo shown
        // is one made around the locks of a step before.
        const auto locks = studio->Edits->Locks();
        const int locked = locks && !shown->area ? LockedCharCount(*locks) : 0;
        const bool running = studio->Stale() || studio->Busy();
        const int most = studio->ShowsEdited() || running ? kPrgCharsetCapacity
                         : locked >= image.GetMaxChars()  ? locked + 1
                                                          : image.GetMaxChars();
        if (image.GetCharCount() > most || image.GetCharCount() < 1)
            return QStringLiteral("the studio shows %1 characters for a limit of %2")
                .arg(image.GetCharCount())
                .arg(image.GetMaxChars());
        if (image.GetCharCount() > image.GetMaxChars() && !shown->area &&
            (studio->SavePrgAction->isEnabled() || studio->SaveRunnableAction->isEnabled() ||
             studio->ExportAction->isEnabled()))
            return QStringLiteral("the studio saves a logo of %1 characters for a limit of %2")
                .arg(image.GetCharCount())
                .arg(image.GetMaxChars());
        const int gridCodes = shown->area ? kPrgCharsetCapacity : image.GetCharCount();
        if (studio->Charset->CharCount() != gridCodes)
            return QStringLiteral("the studio's charset grid has %1 characters, the logo %2")
                .arg(studio->Charset->CharCount())
                .arg(gridCodes);
        // A closed studio stopped its run: what it shows is no answer to its last change.
        if (studio->Stale() || studio->Busy() || !studio->isVisible())
            continue;
        if (const QString fault = CheckEdits(*studio); !fault.isEmpty())
            return fault;
        // The last run made no logo and says so: the logo shown is the one before, made for
        // other choices.
        if (studio->RedoLabel->isVisible()) {
            ++tally_[QStringLiteral("studio events after a run that made no logo: ") +
                     studio->RedoLabel->text()];
            continue;
        }
        const RoadChoices choices = studio->Choices();
        // On an area (or at chosen codes) the limit counts the logo's own characters, at most
        // the codes left free; the screen's charset runs to its highest code.
        if (shown->area) {
            const int free = static_cast<int>(FreeCodes(choices.layout).size());
            if (shown->area->ownChars > choices.maxChars || choices.maxChars > free)
                return QStringLiteral("the studio shows %1 own characters for a limit of %2 of "
                                      "%3 free codes%4")
                    .arg(shown->area->ownChars)
                    .arg(choices.maxChars)
                    .arg(free)
                    .arg(WhatStudioShows(*studio));
        } else if (image.GetMaxChars() != choices.maxChars) {
            return QStringLiteral("the studio shows a logo for %1 characters, its limit is %2%3")
                .arg(image.GetMaxChars())
                .arg(choices.maxChars)
                .arg(WhatStudioShows(*studio));
        }
        // Quality best chooses the shared colours itself (for the whole screen only); the
        // panel's own ones wait.
        const bool best = choices.bestQuality && choices.layout.IsDefault();
        if (best != shown->bestWay.has_value())
            return QStringLiteral("the studio's quality choice is not the one its logo shows");
        if (choices.registerMode == RegisterMode::Chosen && !best &&
            (shown->registers.background != choices.chosen.background ||
             shown->registers.multicolor1 != choices.chosen.multicolor1 ||
             shown->registers.multicolor2 != choices.chosen.multicolor2))
            return QStringLiteral("the studio shows other shared colours than the chosen ones");
        if ((!shown->area && (choices.maxChars % 8 != 0 || choices.maxChars < 8)) ||
            choices.maxChars < 1 || choices.maxChars > 256)
            return QStringLiteral("the studio's limit is %1").arg(choices.maxChars);
        // What an undo or redo comes back to is the logo made for those very choices (unless
        // a handler of the panel has not returned).
        if (QApplication::activeModalWidget() || depth_ > 0)
            continue;
        // The history stands where the panel does: the next step starts from there.
        if (!SameChoicesBesideLocks(studio->History()->Current().choices, choices))
            return QStringLiteral("the history stands at other choices than the panel's (%1)")
                .arg(QString::fromStdString(
                    ChangeName(studio->History()->Current().choices, choices)));
        // Where the history stands at a logo edited by hand, that very logo shows.
        if (const auto& edited = studio->History()->CurrentPoint().edited) {
            if (edited->image.ScreenCodes != image.ScreenCodes ||
                edited->image.ColorRam != image.ColorRam ||
                edited->image.CharCount != image.CharCount ||
                !std::equal(image.Charset.begin(), image.Charset.begin() + image.CharCount,
                            edited->image.Charset.begin()))
                return QStringLiteral("the studio shows another logo than the one edited");
            continue;
        }
        const KeptLogo* kept = studio->History()->Find(choices);
        if (!kept || kept->result.get() != shown)
            return QStringLiteral("the studio shows a logo not made for its choices");
    }
    return {};
}

} // namespace

// Needs a QApplication that already exists. The Monkey lives for this call only, and its
// destructor stops the watchdog before the result reaches the caller.
Result Run(const Options& options) {
    Monkey monkey(options);
    return monkey.Run();
}

} // namespace mosaikon::monkey
