#pragma once

#include "widgets/commands/CommandRouter.h"

#include <QApplication>

// The text widget of that class that has the keyboard, unless it is read-only.
template <class Edit>
Edit* focusedEdit()
{
    const QWidget* window = QApplication::activeWindow();
    auto* edit = qobject_cast<Edit*>(window ? CommandRouter::shared().focusOf(*window) : nullptr);
    return edit && !edit->isReadOnly() ? edit : nullptr;
}
