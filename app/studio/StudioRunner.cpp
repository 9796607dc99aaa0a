/*
 * Runs the road on one worker thread that sleeps until a job lies in a slot for one, so a newer
 * request replaces a job not yet started. Two numbers decide what still counts: wanted_, which a
 * running job polls to stop itself, and latest_, which the owner's thread checks as each queued
 * result arrives. Request and Cancel change both and must be called on the owner's thread.
 */
#include "app/studio/StudioRunner.h"

#include <QMetaObject>

#include <chrono>

namespace mosaikon {

namespace {

// Progress is handed on at most this often, so that the owner's event loop is not flooded.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

} // namespace

StudioRunner::StudioRunner(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { Work(); });
}

StudioRunner::~StudioRunner() {
    {
        // Set under the mutex, so that the worker can't miss the wake-up between testing quit_ and
        // falling asleep. quitting_ is the copy that a running job reads without the lock.
        std::lock_guard lock(mutex_);
        quit_ = true;
        quitting_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t StudioRunner::Request(const RoadSource& source, const RoadChoices& choices) {
    const std::uint64_t id = ++latest_;
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{id, source, choices};
        wanted_ = id;
    }
    wake_.notify_all();
    return id;
}

void StudioRunner::Cancel() {
    // A new number without a job behind it: results of the old run that are already queued fail
    // the test in Deliver.
    ++latest_;
    busy_ = false;
    std::lock_guard lock(mutex_);
    pending_.reset();
    wanted_ = latest_;
}

template <typename Fn> void StudioRunner::Deliver(std::uint64_t id, Fn fn) {
    // Queued to this object: it runs on the owner's thread, and not at all once the runner
    // is gone.
    QMetaObject::invokeMethod(
        this,
        [this, id, fn = std::move(fn)]() mutable {
            if (id == latest_)
                fn();
        },
        Qt::QueuedConnection);
}

void StudioRunner::Work() {
    Road road;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_)
            return;
        const Job job = std::move(*pending_);
        pending_.reset();
        // Released for the length of the run, so that Request and Cancel don't hold up the owner's
        // thread.
        lock.unlock();

        const std::uint64_t id = job.id;
        // Set back by one interval, so that the first report of progress goes out at once.
        auto lastProgress = std::chrono::steady_clock::now() - kProgressInterval;
        RoadControl control;
        control.stopped = [this, id] { return quitting_.load() || wanted_.load() != id; };
        control.progress = [&](RoadStep step, double done) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress < kProgressInterval)
                return;
            lastProgress = now;
            Deliver(id, [this, id, step, done] { emit Progress(id, step, done); });
        };
        control.outputReady = [&] {
            // A copy, because the road stays with the worker and is used again by the next run.
            auto result = std::make_shared<const RoadResult>(road.Result());
            Deliver(id, [this, id, result] { emit OutputReady(id, result); });
        };
        bool finished = false;
        try {
            finished = road.Run(job.source, job.choices, control);
        } catch (const std::exception&) {
            finished = false; // out of memory: the run counts as failed
        }
        // A stopped run reports nothing, not even a failure. One that is stopped after this test
        // is held back by Deliver.
        if (!control.stopped()) {
            if (finished) {
                const RoadFigures figures = road.Result().figures;
                Deliver(id, [this, id, figures] {
                    busy_ = false;
                    emit FiguresReady(id, figures);
                });
            } else {
                Deliver(id, [this, id] {
                    busy_ = false;
                    emit Failed(id);
                });
            }
        }
        lock.lock();
    }
}

} // namespace mosaikon
