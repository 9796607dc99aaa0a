// "Best colours" in the work picture's context menu: the search for $D021, $D022 and $D023
// runs off the GUI thread with a progress window, and its codes are selected in the three
// register groups as the user's own clicks would select them.
#pragma once

#include "charimage/CharsetCluster.h"
#include "charimage/RegisterSearch.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QAction;
class QProgressDialog;

namespace mosaikon {

class TForm1;

class BestColours : public QObject {
    Q_OBJECT

public:
    // Adds "Best colours" to the work picture's context menu, enabled after Process while
    // the register groups may be changed.
    explicit BestColours(TForm1& form);
    // Ends a running search and waits for its thread.
    ~BestColours() override;

    // Starts the search for the current pictures, palette, resolution and charset limit,
    // judged after the reduction the user ran last (merge until Reduce (cluster) is used);
    // a search already running is cancelled first.
    void Start();
    // Ends a running search; its result is dropped.
    void Cancel();
    bool Running() const { return thread_.joinable(); }

    QAction* Action = nullptr;
    QPointer<QProgressDialog> Progress;
    ReduceMethod LastReduceMethod = ReduceMethod::Merge;
    // The outcome of the last search that ran to its end (for the tool tip and the tests).
    std::optional<RegisterSearchResult> LastResult;

signals:
    // A search has ended, with its codes selected or (cancelled, or the pictures changed
    // meanwhile) without.
    void Finished(bool applied);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job;
    void Finish(std::uint64_t id, std::optional<RegisterSearchResult> result);
    void StopThread();

    TForm1& form_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<Job> job_;
    std::uint64_t nextId_ = 0;
    bool applying_ = false;
};

} // namespace mosaikon
