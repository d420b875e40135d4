#pragma once

#include "desktop/shell/features/Providers.h"
#include "desktop/shell/messages/MessageBus.h"
#include "services/IDatabase.h"

#include <QObject>

#include <functional>

class QWidget;

enum class DisplayMode { Local = 1, Online = 2, Integrated = 4 };

// The places in a library window that features fill.
enum class Pane { Groups, Search, QuickEdit, Pdf };

// An open library with its window, as features and the shell see it; desktop/library implements it and
// QMDocumentController owns it. To refer to one that may close meanwhile, hold a QPointer.
//
// Commands that the window's widgets don't handle come to CommandTarget::of(&library). What features ask of
// each other travels on messages() or through providers(), not through this class.
class ILibraryWindow : public QObject {
    Q_OBJECT

public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    Controller::MessageBus& messages() { return m_messages; }
    Providers& providers() { return m_providers; }

    virtual QWidget* window() const = 0;
    // The library's file name, or its package's.
    virtual QString displayName() const = 0;
    // The window takes the widget over. Call it while attaching; a pane that nobody fills is absent.
    virtual void setPane(Pane pane, QWidget* widget) = 0;
    // Opens the pane if the layout hides it.
    virtual void revealPane(Pane pane) = 0;
    // The label of a pane that has a tab: the PDF pane names the PDF it shows.
    virtual void setPaneTitle(Pane pane, const QString& title) = 0;

    // The library that the user opened.
    virtual CBasePtr<OVServices::IDatabase> getUserDatabase() const = 0;
    // The database that the window works on: in the online mode the temporary one, else the user's.
    virtual CBasePtr<OVServices::IDatabase> getDatabase() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual DisplayMode displayMode() const = 0;

    // The shown records in row order, and the selected ones among them. Neither is null.
    virtual RecordList currentRecordList() const = 0;
    virtual RecordList GetSelectedRecordList() const = 0;
    // These are cheap, for the states of commands.
    virtual int selectedCount() const = 0;
    virtual int shownCount() const = 0;
    // Those shown that joined the list's end since it was last shown afresh, as a new reference does in a
    // group that doesn't take it. Few, never null.
    virtual RecordList joinedRecords() const = 0;
    // The selected record that the preview shows; empty when there is none.
    virtual RecordId viewedRecord() const = 0;
    // Whether the list is the whole library, as opposed to a group, a search result or the Trash.
    virtual bool showingAllReferences() const = 0;
    // Whether the list is the selected group's, or a search in it, rather than records of another's choice.
    virtual bool showingGroup() const = 0;
    // Whether the shown records are the Trash's, whatever group was chosen: in a list that mixes the library
    // and its Trash, as Missing Links does, the viewed record decides.
    virtual bool showingTrashRecords() const = 0;
    // In a read-only library and in the Trash, the shown records can't be changed.
    virtual bool IsTableViewReadOnly() const = 0;

    // Shows the records in the order given, as a list that is no group's; `selected` may be null.
    // WindowMessages.h has further ways.
    virtual void displayRecordList(RecordList records, RecordList selected) = 0;
    // Shows the records that `creating` answers in the order of the list's sort, without first taking the
    // records that it adds to the library into the list that these replace.
    virtual void displayCreatedRecords(const std::function<RecordList()>& creating) = 0;
    // Selects those of the records that are shown, and scrolls to the first.
    virtual void selectRecords(const OVServices::IRecordList& records) = 0;
    // Opens a reference window for each record, or brings it forward.
    virtual void editReferences(RecordList records) = 0;
    // Reads the rows that the list shows, as drawing them does, and draws nothing: what the reading meets, as
    // a damaged record, is met now rather than once the screen comes to draw the window.
    virtual void readShownRows() = 0;

    // The three steps below are QMDocumentController's to take.

    // The features are attached: restore the layout and show the window.
    virtual void show() = 0;
    // May ask the user. The library can still stay open after a true answer. `askAgain` is called when a
    // refusal was only for the moment (LibraryMayClose).
    virtual bool canCloseLibraryDocument(std::function<void()> askAgain = {});
    // Stores the window's state and closes the database. The object is deleted soon afterwards.
    virtual void close() = 0;

protected:
    // Destroys the features' controllers, the last attached first. Call it at the start of the implementing
    // class's destructor, so that they can use the library to the end.
    void deleteControllers();

signals:
    void selectionChanged();
    void shownRecordsChanged();
    void displayModeChanged();

private:
    Controller::MessageBus m_messages;
    Providers m_providers;
};
