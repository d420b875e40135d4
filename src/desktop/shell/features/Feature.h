#pragma once

#include <QObject>
#include <QVariantMap>

class ILibraryWindow;

// How a folder of desktop/ joins the application: derive from this and add a row to app/Features.cpp.
// Each step is taken for all features, in the order of that list, before the next; quitting goes backwards.
// What a step throws is reported, and the other features go on.
//
// The feature lives as long as the application, so it is the place for what exists once: keep that as
// members, not as statics, since tests start the application many times in one process.
class Feature : public QObject {
public:
    // User defaults to store under the keys that have no value yet.
    virtual QVariantMap defaults() const { return {}; }

    // The engine is bound and there is no window yet. Register what the feature offers:
    // - all its commands, with CommandRegistry::add, so that every window's menu bar has them;
    // - handlers for those that need no library, on CommandTarget::of(qApp);
    // - openers for its kinds of file, with QMDocumentController;
    // - what other folders may call, with Providers::application().
    virtual void initialize() {}
    // Everything is registered and no library is open yet: load favourites, check folders.
    virtual void start() {}
    // The first libraries are open. Nothing here may keep the user from working.
    virtual void didFinishLaunching() {}

    // A library has been opened and its window is about to show. Make the feature's controllers (as the
    // library's children), handle commands on CommandTarget::of(&library), and hand over panes.
    virtual void attach(ILibraryWindow&) {}

    // The program ends without anyone to ask, as at the end of the session: store what the feature's windows
    // hold unsaved as their Save would, where that asks for nothing, such as a new file's name. Not `ending`
    // at a session manager's request for the data, after which the user may go on.
    virtual void storeUnsavedWork(bool /*ending*/) {}
    // May ask the user; false cancels the quit. Change nothing, since a later feature can still refuse.
    virtual bool canQuit() { return true; }
    // The libraries have closed; the engine is still there.
    virtual void willQuit() {}
};
