/*
 * Searches for three register colours on a worker thread and selects them in the form's groups if
 * they still apply. Start copies the pictures and settings into a Job and launches the thread,
 * which sends progress and its result through queued calls that run on the GUI thread. Finish
 * takes the result there, checks it against the form and applies it; Cancel stops the thread and
 * discards the job instead.
 */
#include "app/BestColours.h"

#include "app/Main.h"
#include "app/QualityTools.h"
#include "palette/PicturePane.h"
#include "widgets/RadioGroup.h"
#include "widgets/TrackBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QProgressDialog>
#include <QPushButton>

namespace mosaikon {

// What one search works on: copies, so that the window may change while it runs.
struct BestColours::Job {
    // Lets Finish tell a result of this search from one still queued by an earlier search.
    std::uint64_t id = 0;
    Picture input;
    Picture work;
    Palette palette{};
    RegisterChoice proposal{};
    RegisterSearchSettings settings;
};

BestColours::BestColours(TForm1& form) : QObject(&form), form_(form) {
    Action = form.PopupMenu1->addAction(QStringLiteral("Best colours"));
    Action->setToolTip(QStringLiteral("Choose $D021, $D022 and $D023 for the closest logo"));
    Action->setEnabled(false);
    connect(form.PopupMenu1, &QMenu::aboutToShow, this,
            [this] { Action->setEnabled(form_.RadioGroup1->isEnabled() && !Running()); });
    // Checked again here because the action's enabled state dates from the last opening of the
    // menu.
    connect(Action, &QAction::triggered, this, [this] {
        if (form_.RadioGroup1->isEnabled())
            Start();
    });
    connect(form.Button6, &QPushButton::clicked, this,
            [this] { LastReduceMethod = ReduceMethod::Merge; });
    connect(form.Quality->ReduceCluster, &QAction::triggered, this,
            [this] { LastReduceMethod = ReduceMethod::Cluster; });
    // A newer request cancels the search: new pictures, or a register chosen by hand.
    connect(&form, &TForm1::PicturesChanged, this, &BestColours::Cancel);
    for (RadioGroup* group : {form.RadioGroup1, form.RadioGroup2, form.RadioGroup3})
        connect(group, &RadioGroup::Click, this, [this] {
            if (!applying_)
                Cancel();
        });
    form.installEventFilter(this);
}

// The thread must be joined before the members go: its progress callback uses this object, and
// destroying a joinable std::thread ends the program.
BestColours::~BestColours() {
    StopThread();
}

bool BestColours::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::Close)
        Cancel();
    return QObject::eventFilter(watched, event);
}

void BestColours::StopThread() {
    // The flag is raised before the join. The worker looks at it when the search reports progress,
    // so the caller waits for the next report rather than for the whole search.
    if (cancel_)
        cancel_->store(true);
    if (thread_.joinable())
        thread_.join();
}

void BestColours::Cancel() {
    if (!Running())
        return;
    // Running stays true after the worker has returned, until the join, so a result still waiting
    // in the event queue is dropped as well: with job_ empty, Finish ignores it.
    StopThread();
    job_.reset();
    if (Progress)
        Progress->deleteLater();
    emit Finished(false);
}

void BestColours::Start() {
    Cancel();
    auto job = std::make_shared<Job>();
    job->id = ++nextId_;
    job->input = form_.Image1->Bitmap();
    job->work = form_.Image2->Bitmap();
    job->palette = form_.WorkPalette;
    job->proposal = {form_.RadioGroup1->ItemIndex(), form_.RadioGroup2->ItemIndex(),
                     form_.RadioGroup3->ItemIndex()};
    job->settings.resolutionIndex = form_.RadioGroup5->ItemIndex();
    job->settings.maxChars = form_.TrackBar1->Position();
    job->settings.reduceMethod = LastReduceMethod;
    job_ = job;

    auto* progress = new QProgressDialog(QStringLiteral("Looking for the best colours..."),
                                         QStringLiteral("Cancel"), 0, 100, &form_);
    progress->setWindowTitle(QStringLiteral("Best colours"));
    progress->setWindowModality(Qt::NonModal);
    // At 100 percent the window stays open until Finish removes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    progress->show();
    connect(progress, &QProgressDialog::canceled, this, &BestColours::Cancel);
    Progress = progress;

    cancel_ = std::make_shared<std::atomic<bool>>(false);
    // The thread sees only the job and the flag; what it reports goes through the event
    // loop, to this object, and is dropped once it is gone.
    thread_ = std::thread([this, job, cancel = cancel_] {
        std::optional<RegisterSearchResult> result;
        // An exception leaving the thread function would end the program, so a failed search
        // becomes an empty result.
        try {
            result =
                SearchRegisters(job->input, job->work, job->palette, job->proposal, job->settings,
                                LogoObjective(job->input, job->settings.structureWeight),
                                [this, cancel](double done) {
                                    if (cancel->load())
                                        return false;
                                    // Cut to whole percent: 0.379 gives 37.
                                    const int percent = static_cast<int>(done * 100.0);
                                    QMetaObject::invokeMethod(
                                        this,
                                        [this, percent] {
                                            if (Progress)
                                                Progress->setValue(percent);
                                        },
                                        Qt::QueuedConnection);
                                    return true;
                                });
        } catch (const std::exception&) {
            result.reset(); // out of memory: nothing is chosen
        }
        // No Finish is posted for a cancelled search; Cancel emits the signal itself.
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, id = job->id, result] { Finish(id, result); }, Qt::QueuedConnection);
    });
}

void BestColours::Finish(std::uint64_t id, std::optional<RegisterSearchResult> result) {
    // For example, search 1 has queued its result when Start cancels it and begins search 2: id 1
    // does not match job 2, and the running thread is left alone.
    if (!job_ || job_->id != id)
        return; // a search cancelled since
    if (thread_.joinable())
        thread_.join();
    // Leaves job_ empty; with the thread joined too, the object is ready for another Start by the
    // time Finished is emitted.
    const std::shared_ptr<Job> job = std::move(job_);
    if (Progress)
        Progress->deleteLater();
    // Applied only to the pictures and palette it was found for, while the groups are open.
    const bool current = result && form_.RadioGroup1->isEnabled() &&
                         form_.WorkPalette == job->palette && form_.Image2->Bitmap() == job->work &&
                         form_.Image1->Bitmap() == job->input;
    if (current) {
        LastResult = result;
        // Selecting the codes may raise Click, which must not count as a choice made by hand.
        applying_ = true;
        form_.RadioGroup1->SetItemIndex(result->registers.background);
        form_.RadioGroup2->SetItemIndex(result->registers.multicolor1);
        form_.RadioGroup3->SetItemIndex(result->registers.multicolor2);
        applying_ = false;
    }
    emit Finished(current);
}

} // namespace mosaikon
