/*
 * Converts a list of pictures side by side and prints the results in the order given.
 * OutputOptions lists the outputs once; OptionsForPicture uses it to fill in a picture's name, and
 * CheckOutputNames to work out beforehand which files a run would write. RunPictures does not call
 * that check, so a caller that wants clashes caught has to do so first. The workers share the next
 * index, the finished count and the outcomes under one mutex, while the calling thread alone
 * writes to the streams, through Printer. A single picture skips all this and goes straight to
 * RunConverter.
 */
#include "cli/Batch.h"

#include "cli/Converter.h"
#include "files/FileWrite.h"
#include "formats/Exports.h"
#include "formats/ToolchainExports.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace mosaikon::cli {

namespace {

// This and the next three functions share one signature so that the table below can hold them:
// given an option's value, they name the files that it makes the converter write.
std::vector<std::string> TheFile(const std::string& name) {
    return {name};
}

// One prefix stands for three files, and a clash on any of them counts.
std::vector<std::string> RawFiles(const std::string& prefix) {
    return {RawCharsetName(prefix), RawScreenName(prefix), RawColourName(prefix)};
}

std::vector<std::string> CFiles(const std::string& prefix) {
    return {CHeaderName(prefix), CSourceName(prefix)};
}

std::vector<std::string> SplitFiles(const std::string& prefix) {
    return SplitProgramNames(prefix);
}

} // namespace

// Code that handles outputs walks this table instead of naming the options. An output option left
// out of it would get neither its placeholder filled in nor its files checked for clashes.
const std::vector<OutputOption>& OutputOptions() {
    // Built on the first call. C++ makes that initialisation thread-safe, which matters because
    // the workers come here through OptionsForPicture.
    static const std::vector<OutputOption> options = {
        {"--prg", &CliOptions::prgFile, TheFile},
        {"--bmp", &CliOptions::bmpFile, TheFile},
        {"--work-bmp", &CliOptions::workBmpFile, TheFile},
        {"--input-bmp", &CliOptions::inputBmpFile, TheFile},
        {"--runnable-prg", &CliOptions::runnablePrgFile, TheFile},
        {"--raw", &CliOptions::rawPrefix, RawFiles},
        {"--asm", &CliOptions::asmFile, TheFile},
        {"--png", &CliOptions::pngFile, TheFile},
        {"--c", &CliOptions::cPrefix, CFiles},
        {"--ctm", &CliOptions::ctmFile, TheFile},
        {"--d64", &CliOptions::d64File, TheFile},
        {"--split-prg", &CliOptions::splitPrefix, SplitFiles},
    };
    return options;
}

// Drops the folder and the last extension: art/cat.png gives cat. Pictures of one name in
// different folders therefore get the same name, which CheckOutputNames reports if their outputs
// meet.
std::string PictureName(const std::string& picture) {
    return std::filesystem::path(picture).stem().string();
}

namespace {

// The search goes on behind the inserted text, so a picture whose own name holds the placeholder
// is not expanded again without end. what must not be empty, or the loop would find it at every
// step.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The file a save to name lands in: through links, hard links and linked folders where the
// file or its folder is there, else the name made absolute and normal (a save into a folder
// not yet made fails anyway, but two of them still name one file).
std::string FileKey(const std::string& name) {
    // The first character keeps the two kinds of key apart, so a landing key can never equal a
    // name that was merely made absolute.
    if (const auto landing = SaveLandingKey(name))
        return "=" + *landing;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(name, ec);
    if (ec)
        path = name;
    // Normalising is done on the text alone: out/x/../a.prg and out/a.prg become one key though
    // neither folder exists.
    return "~" + path.lexically_normal().string();
}

// Names that {name} may not stand for: they would make the path leave its folder, or name
// the folder itself.
bool LeavesTheFolder(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

// Works on a copy, so workers can call it at the same time on the same options. Both the check and
// the run get their file names from here, which keeps the names checked equal to the names
// written.
CliOptions OptionsForPicture(const CliOptions& options, const std::string& picture) {
    CliOptions one = options;
    one.picture = picture;
    one.pictures = {picture};
    const std::string name = PictureName(picture);
    for (const OutputOption& output : OutputOptions())
        if (auto& file = one.*(output.file))
            *file = ReplaceAll(*file, kNamePlaceholder, name);
    return one;
}

// Returns the first problem as a message, or an empty string if there is none. The placeholders
// are checked first, then the outputs against one another, and last the outputs against the files
// that are read.
std::string CheckOutputNames(const CliOptions& options) {
    const std::vector<std::string>& pictures = options.pictures;
    bool holdsName = false;
    for (const OutputOption& output : OutputOptions()) {
        const auto& file = options.*(output.file);
        if (!file)
            continue;
        // A fixed name is fine for one picture; with more, they would all write the same file.
        const bool holds = file->find(kNamePlaceholder) != std::string::npos;
        if (!holds && pictures.size() > 1)
            return std::string(output.flag) + " must hold " + kNamePlaceholder +
                   " when more than one picture is given";
        holdsName = holdsName || holds;
    }
    // The picture's name matters only where some output uses it. A picture given as art/.. has the
    // stem .., for instance.
    if (holdsName)
        for (const std::string& picture : pictures)
            if (const std::string name = PictureName(picture); LeavesTheFolder(name))
                return std::string(kNamePlaceholder) + " of the picture " + Quoted(picture) +
                       " would be " + Quoted(name) + ", which names no file of its own";

    // Every file of the run by where it lands, with the picture and the option writing it.
    struct Writer {
        // The index rather than the name, so that a picture given twice counts as two writers of
        // one file.
        std::size_t picture;
        const char* flag;
        std::string file;
    };
    std::map<std::string, Writer> writers;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const CliOptions one = OptionsForPicture(options, pictures[i]);
        for (const OutputOption& output : OutputOptions()) {
            const auto& file = one.*(output.file);
            if (!file)
                continue;
            for (const std::string& written : output.written(*file)) {
                if (written.empty())
                    continue; // fails to save with its own reason
                // emplace leaves an existing entry alone, so on a clash the entry found is the
                // earlier writer and can be named in the message.
                const auto [at, added] =
                    writers.emplace(FileKey(written), Writer{i, output.flag, written});
                if (added)
                    continue;
                const Writer& first = at->second;
                // Three cases: two pictures meet, as a/cat.png and b/cat.png do when both become
                // cat.prg; two options of one picture have the same name; or they spell one file
                // differently, and then both spellings are shown.
                if (first.picture != i)
                    return Quoted(pictures[first.picture]) + " and " + Quoted(pictures[i]) +
                           " would both write " + Quoted(written);
                if (first.file == written)
                    return std::string(first.flag) + " and " + output.flag + " both write " +
                           Quoted(written);
                return std::string(first.flag) + " " + Quoted(first.file) + " and " + output.flag +
                       " " + Quoted(written) + " are one file";
            }
        }
    }
    if (writers.empty())
        return {};
    // Runs after all outputs are collected, because a picture may be overwritten by the output of
    // one that stands before or after it in the list.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto writer = writers.find(FileKey(pictures[i]));
        if (writer == writers.end())
            continue;
        const Writer& w = writer->second;
        if (w.picture != i)
            return Quoted(pictures[w.picture]) + " would write over the picture " +
                   Quoted(pictures[i]);
        // The picture's own output hits it. Its name is added only if it is spelled differently
        // from the output's.
        return std::string(w.flag) + " " + Quoted(w.file) + " would write over the " +
               (options.logo ? "logo it reads" : "picture it converts") +
               (w.file == pictures[i] ? std::string() : ", " + Quoted(pictures[i]));
    }
    // A palette file (a preset name is no file) is read before anything is written.
    if (!PresetByName(options.palette)) {
        const auto writer = writers.find(FileKey(options.palette));
        if (writer != writers.end()) {
            const Writer& w = writer->second;
            return std::string(w.flag) + " " + Quoted(w.file) +
                   " would write over the --palette file" +
                   (w.file == options.palette ? std::string() : ", " + Quoted(options.palette));
        }
    }
    return {};
}

namespace {

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60. Negative times
// count as 0, and 3725 gives 1:02:05.
std::string Duration(double seconds) {
    const long total = static_cast<long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

} // namespace

// The time left assumes the average pace so far: 3 of 12 after 30 seconds fills 6 of the 24 places
// and leaves 30 * 9 / 3 = 90 seconds, shown as 1:30.
std::string ProgressText(int done, int total, double elapsedSeconds) {
    constexpr int kBarWidth = 24;
    const int clampedDone = std::clamp(done, 0, std::max(total, 0));
    // Rounded down, so the bar is full only when everything is done; a total of 0 counts as done
    // and avoids the division.
    const int filled = total > 0 ? clampedDone * kBarWidth / total : kBarWidth;
    std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                       std::to_string(clampedDone) + "/" + std::to_string(total) + "  " +
                       Duration(elapsedSeconds) + " elapsed, ";
    // Without a finished picture there is no pace to go by, and the division below would be by
    // zero.
    if (clampedDone == 0)
        text += "--:-- left";
    else
        text += Duration(elapsedSeconds * (total - clampedDone) / clampedDone) + " left";
    return text;
}

namespace {

// One picture's conversion as it will be printed.
struct Outcome {
    std::string out;
    std::string err;
    int code = kExitFileError;
    // Tells RunPictures that this place in the list has been filled; until then the printing waits
    // here.
    bool finished = false;
};

// Exceptions end here as text and an exit code. One that left a worker's thread function would end
// the whole program, and this way the other pictures still get converted. What was written before
// the throw is kept.
Outcome ConvertOne(const CliOptions& options, const std::string& picture) {
    Outcome outcome;
    std::ostringstream out, err;
    try {
        outcome.code = RunConverter(OptionsForPicture(options, picture), out, err);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to come first to give this
        // message.
        err << kProgramName << ": out of memory\n";
        outcome.code = kExitFileError;
    } catch (const std::exception& e) {
        err << kProgramName << ": " << e.what() << '\n';
        outcome.code = kExitFileError;
    }
    outcome.out = out.str();
    outcome.err = err.str();
    outcome.finished = true;
    return outcome;
}

// Every line of a picture's errors names the picture (most already begin with its name).
std::string NamedLines(const std::string& text, const std::string& picture) {
    const std::string prefix = picture + ": ";
    std::string named;
    std::istringstream lines(text);
    // getline drops the line ends, so each line gets one back, even a last line that had none. An
    // empty text gives no lines.
    for (std::string line; std::getline(lines, line);)
        named += (line.rfind(prefix, 0) == 0 ? line : prefix + line) + '\n';
    return named;
}

// Has no lock of its own: it belongs to the one thread that prints. It keeps references to the
// options and streams, which must outlive it.
class Printer {
public:
    Printer(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress)
        : options_(options), out_(out), err_(err), showProgress_(showProgress),
          start_(std::chrono::steady_clock::now()) {}

    // The progress line goes first, or the results would be written onto the end of it.
    void Print(const std::string& picture, const Outcome& outcome) {
        ClearProgress();
        if (!options_.quiet) {
            // A blank line goes between blocks, not before the first.
            if (blocks_++ > 0)
                out_ << '\n';
            out_ << "==> " << picture << " <==\n" << outcome.out;
            out_.flush();
        }
        if (!outcome.err.empty()) {
            err_ << NamedLines(outcome.err, picture);
            err_.flush();
        }
        if (outcome.code == kExitOk)
            ++converted_;
        else
            ++failed_;
    }

    void DrawProgress(int done, int total) {
        if (!showProgress_)
            return;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        // The carriage return starts the line over and the escape sequence erases the rest, so a
        // shorter text leaves nothing of a longer one behind.
        err_ << '\r' << ProgressText(done, total, elapsed.count()) << "\x1b[K";
        err_.flush();
        drawn_ = true;
    }

    void ClearProgress() {
        if (!drawn_)
            return;
        err_ << "\r\x1b[K";
        err_.flush();
        drawn_ = false;
    }

    // Quiet runs print the summary only if something failed, and then to the error stream. Any
    // failure gives the same exit code, whatever codes the pictures had.
    int Finish() {
        ClearProgress();
        const std::string summary =
            std::to_string(converted_) + " converted, " + std::to_string(failed_) + " failed\n";
        if (!options_.quiet) {
            out_ << (blocks_ > 0 ? "\n" : "") << summary;
            out_.flush();
        } else if (failed_ > 0) {
            err_ << summary;
            err_.flush();
        }
        return failed_ == 0 ? kExitOk : kExitFileError;
    }

private:
    const CliOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const bool showProgress_;
    const std::chrono::steady_clock::time_point start_;
    bool drawn_ = false;
    int blocks_ = 0;
    int converted_ = 0;
    int failed_ = 0;
};

// The processor cores this process may run on (as nproc counts them).
int CoreCount() {
#if defined(__linux__)
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
#endif
    // Also reached on Linux when the affinity call fails. hardware_concurrency may answer 0 for
    // unknown, hence at least 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Zero or fewer jobs means one for each core. There are never more workers than pictures: 8 jobs
// for 3 pictures give 3.
int WorkerCount(int jobs, std::size_t pictures) {
    if (jobs <= 0)
        jobs = CoreCount();
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), pictures));
}

// Stops handing out pictures and waits for the workers, also when printing throws.
class Workers {
public:
    Workers(std::mutex& mutex, int& next, int total) : mutex_(mutex), next_(next), total_(total) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        {
            // With next at the total, a worker ends after the picture it has in hand. The lock
            // must be released before the joins, or a worker waiting for it could never finish.
            const std::lock_guard lock(mutex_);
            next_ = total_;
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    std::vector<std::thread> threads;

private:
    std::mutex& mutex_;
    int& next_;
    const int total_;
};

} // namespace

int RunPictures(const CliOptions& options, std::ostream& out, std::ostream& err,
                bool showProgress) {
    const std::vector<std::string>& pictures = options.pictures;
    if (pictures.size() <= 1)
        return RunConverter(OptionsForPicture(options, options.picture), out, err);

    const int total = static_cast<int>(pictures.size());
    // Sized before any worker starts and never resized, so the places do not move while threads
    // fill them.
    std::vector<Outcome> outcomes(pictures.size());
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;     // the next picture a worker takes
    int finished = 0; // pictures converted or failed

    // Workers take pictures in order; only this thread writes to the streams, printing the
    // outcomes in the pictures' order as soon as each one and all before it are there.
    auto work = [&] {
        for (;;) {
            int index = 0;
            {
                // Held just long enough to take a number; the conversion itself runs unlocked, or
                // the workers would take turns.
                const std::lock_guard lock(mutex);
                if (next >= total)
                    return;
                index = next++;
            }
            Outcome outcome = ConvertOne(options, pictures[static_cast<std::size_t>(index)]);
            {
                const std::lock_guard lock(mutex);
                outcomes[static_cast<std::size_t>(index)] = std::move(outcome);
                ++finished;
            }
            changed.notify_all();
        }
    };
    // Declared after everything the workers use, so it is destroyed first and its joins come
    // before the mutex and the outcomes go away.
    Workers workers(mutex, next, total);
    const int wanted = WorkerCount(options.jobs, pictures.size());
    for (int i = 0; i < wanted; ++i) {
        try {
            workers.threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // as many as the system gives; with none, this thread does the work
        }
    }

    Printer printer(options, out, err, showProgress);
    printer.DrawProgress(0, total);
    for (int printed = 0; printed < total;) {
        // Without workers, one picture is converted per round. Its outcome is then already
        // finished, so the wait below returns at once.
        if (workers.threads.empty()) {
            const std::size_t index = static_cast<std::size_t>(printed);
            outcomes[index] = ConvertOne(options, pictures[index]);
            ++finished;
        }
        std::vector<Outcome> ready;
        int done = 0;
        {
            std::unique_lock lock(mutex);
            // Wakes at least about twice a second even if nothing has finished, so that the
            // elapsed time keeps moving. ready may then stay empty.
            changed.wait_for(lock, std::chrono::milliseconds(500),
                             [&] { return outcomes[static_cast<std::size_t>(printed)].finished; });
            // Takes the unbroken run of finished pictures from the first unprinted one. If 1 and 2
            // finish before 0, they wait, and all three are taken once 0 is there; done counts
            // them earlier.
            for (int i = printed; i < total && outcomes[static_cast<std::size_t>(i)].finished; ++i)
                ready.push_back(std::move(outcomes[static_cast<std::size_t>(i)]));
            done = finished;
        }
        // Printed after the lock is released, so a slow terminal does not hold up the workers.
        for (const Outcome& outcome : ready) {
            printer.Print(pictures[static_cast<std::size_t>(printed)], outcome);
            ++printed;
        }
        printer.DrawProgress(done, total);
    }
    return printer.Finish();
}

} // namespace mosaikon::cli
