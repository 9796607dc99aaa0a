// The message box of a load or save that failed: the message and caption the windows have
// always shown, and below them why, as the engine told it.
#pragma once

#include <QString>

class QWidget;

namespace mosaikon {

// Shows the error box with the text and caption and, as its informative text, the reason of
// the engine's last failed file operation on this thread (files/FileFailure.h), which is
// then cleared. Without a reason the box shows the text alone.
void ShowFileFailure(QWidget* parent, const QString& text, const QString& caption);

} // namespace mosaikon
