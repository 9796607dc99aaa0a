/*
 * Takes the engine's stored failure reason, which clears it, and shows it in an error box.
 */
#include "app/FailureMessages.h"

#include "app/widgets/Dialogs.h"
#include "charimage/FileFailure.h"

namespace mosaikon {

void ShowFileFailure(QWidget* parent, const QString& text, const QString& caption) {
    const QString reason = QString::fromStdString(FailureText(TakeFileFailure()));
    ShowErrorMessage(parent, text, caption, reason);
}

} // namespace mosaikon
