/*
 * Tells the word processor add-in when a record's cited author or year, or a style, has changed,
 * and the application when a library opens, closes or has changed records. Author and year are
 * remembered when a record is loaded and compared when it is saved, so a save that alters neither
 * sends nothing. Library changes are announced later, from the event loop, and are passed over
 * while no add-in link is open.
 */
#include "engine/automation/AddinNotices.h"

#include "engine/automation/AddinClient.h"
#include "engine/core/Guard.h"
#include "engine/core/UserInterface.h"
#include "engine/store/records/RecordStore.h"
#include "platform/events/EventEndpoint.h"
#include "services/IDatabaseNotifyCallback.h"

#include <QTimer>

using namespace Automation;
using Common::UTF8ToWide;

namespace Engine {
namespace {

// An editor loads a record again when it returns to it, so the old ones can be forgotten.
constexpr std::size_t kMostRecordsRemembered = 1000;

void tellAddin(const Event& event)
{
    auto links = AddinClient::Links();
    // With no add-in connected, a link to the word processor's program is sought; it may be null,
    // which the loop skips.
    if (links.empty())
        links.push_back(Platform::EventEndpoint::shared().connectTo(Platform::kWordProcessorProgram));
    for (const auto& link : links) {
        if (link)
            link->post(event);
    }
}

// Afterwards, when the window of a library that is opening or closing has come or gone.
void announceLibraryChange()
{
    if (AddinClient::Links().empty())
        return;
    QTimer::singleShot(0, [] {
        if (const auto application = UserInterface::instance().callback())
            application->NotifyLibraryChanged();
    });
}

class ChangeListener final : public CBaseObject<OVServices::IDatabaseNotifyCallback> {
    void OnRecordsChanged(const OVServices::RecordChanges&) override { announceLibraryChange(); }
    void OnGroupChanged(std::string_view) override {}
    void OnGroupDeleted(std::string_view) override {}
    void OnGroupSetsChanged() override {}
    void OnDatabaseClosed() override { announceLibraryChange(); }
};

} // namespace

Status NotifyChangedRecord::RecordWasLoaded(const RecordId& id)
{
    return Guard([&] {
        if (m_loaded.size() >= kMostRecordsRemembered)
            m_loaded.clear();
        m_loaded[id] = citedAs(id);
    });
}

Status NotifyChangedRecord::RecordWasSaved(const RecordId& id)
{
    return Guard([&] {
        const CitedAs now = citedAs(id);
        // For a record that isn't remembered, try_emplace stores the new values, so before equals
        // now and nothing is sent. If a remembered year goes from 2001 to 2002, both pairs are
        // sent, and the next save is compared with 2002.
        CitedAs& before = m_loaded.try_emplace(id, now).first->second;
        if (before != now)
            tellAddin(MakeCall(0, ClientSinkCall::NotifyChangedRecord, before.author, before.year, now.author,
                               now.year));
        before = now;
    });
}

NotifyChangedRecord::CitedAs NotifyChangedRecord::citedAs(const RecordId& id)
{
    const std::string bytes = Library::Holding(id).records().bytesOf(id.number);
    const RecordView record(id.number, bytes);
    return {CitedAuthor(UTF8ToWide(record.text(Field::Author))), UTF8ToWide(record.text(Field::Year))};
}

void NotifyChangedStyles::StylesDidChange()
{
    // The method returns nothing, so a failure that Guard catches ends here.
    std::ignore = Guard([] { tellAddin(MakeCall(0, ClientSinkCall::NotifyChangedStyles)); });
}

std::unique_ptr<LibraryExtension> WatchForAddin(Library& library)
{
    library.addListener(CreateInstance<ChangeListener>());
    announceLibraryChange();
    return std::make_unique<LibraryExtension>();
}

} // namespace Engine
