#pragma once

#include "foundation/prefs/TypedPreferences.h"
#include "wordapi/Word.h"

#include <QObject>

// The add-in while it runs in a word processor: its preferences, its documents, its handlers of the desktop
// application's events and its background work.
class Session : public QObject {
public:
    explicit Session(Word::ApplicationPtr application);
    ~Session() override;

    // True from a format request until its result is applied or given up.
    bool hasPendingWork() const;

private:
    void registerHandlers();
    void OnDocumentChange();
    void DoCommonStartup();
    void DoCommonShutdown();

    Common::ScopedPreferenceOverlay m_preferences;
};
