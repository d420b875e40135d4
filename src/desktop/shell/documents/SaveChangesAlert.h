#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks, before an edited document closes, whether to save it: true when it may close, which is when the
// user saves it (and `save` succeeds) or lets the changes go; false when the user cancels, or nobody answers.
bool AskToSaveChanges(QWidget* window, const QString& displayName, const std::function<bool()>& save);
