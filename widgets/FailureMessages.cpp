/*
 * Takes the engine's pending failure reason, which uses it up, and hands it to the installed error
 * box.
 */
#include "widgets/FailureMessages.h"

#include "files/FileFailure.h"
#include "widgets/Dialogs.h"

namespace mosaikon {

void ShowFileFailure(QWidget* parent, const QString& text, const QString& caption) {
    const QString reason = QString::fromStdString(FailureText(TakeFileFailure()));
    ShowErrorMessage(parent, text, caption, reason);
}

} // namespace mosaikon
