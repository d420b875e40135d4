#pragma once

#include "foundation/failure/Alert.h"

#include <QObject>

#include <chrono>

// Fails the running test, naming what it shows, when an alert comes up with no AlertScript to answer it, or a
// modal dialog stays open longer than `patience` with nobody working it; the dialog is then declined, so that
// the test goes on instead of waiting for a user. Tests answer dialogs from timers and event filters, within
// moments of their showing. A progress window waits for its work and isn't watched. TestMain installs one.
class UnansweredDialogs : public QObject {
public:
    explicit UnansweredDialogs(std::chrono::milliseconds patience);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::chrono::milliseconds m_patience;
    ScopedAlertPresenter m_alerts;
};
