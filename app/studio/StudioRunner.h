// The studio's worker: runs the road on a thread of its own, one request at a time. A newer
// request stops the run going on; a run that was stopped is never delivered. Results come
// back to the thread that owns the runner as signals; the worker touches no widget.
#pragma once

#include "road/Road.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mosaikon {

class StudioRunner : public QObject {
    Q_OBJECT

public:
    explicit StudioRunner(QObject* parent = nullptr);
    // Stops the run going on and waits for the thread, which ends at once.
    ~StudioRunner() override;

    // Asks for a run of the road; returns its number. A run still going is stopped.
    std::uint64_t Request(const RoadSource& source, const RoadChoices& choices);
    // Stops the run going on; nothing more is delivered for it.
    void Cancel();
    // The number of the latest request, and whether its run has not finished yet.
    std::uint64_t Latest() const { return latest_; }
    bool Busy() const { return busy_; }

signals:
    // The output of run `id` is finished (its figures are not known yet).
    void OutputReady(std::uint64_t id, std::shared_ptr<const RoadResult> result);
    // Run `id` has ended with the closeness figures of its output.
    void FiguresReady(std::uint64_t id, RoadFigures figures);
    // How far a slow step of run `id` has come (the search for the colours, cluster), 0-1.
    void Progress(std::uint64_t id, RoadStep step, double done);
    // Run `id` ended without a logo (Convert refused the work picture).
    void Failed(std::uint64_t id);

private:
    struct Job {
        std::uint64_t id = 0;
        RoadSource source;
        RoadChoices choices;
    };
    void Work();
    // Hands fn to the owner's thread, where it runs unless the request is no longer the
    // latest by then.
    template <typename Fn> void Deliver(std::uint64_t id, Fn fn);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool quit_ = false;
    std::atomic<std::uint64_t> wanted_{0}; // the run the worker should be doing
    std::atomic<bool> quitting_{false};
    std::uint64_t latest_ = 0; // owner's thread only
    bool busy_ = false;        // owner's thread only
    std::thread thread_;
};

} // namespace mosaikon
