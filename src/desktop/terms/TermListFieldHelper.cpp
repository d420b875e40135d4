/*
 * Builds the menu entries for a library's term lists and opens the term list dialogs from them.
 * The focused field steers both: walking the command chain from the focus finds an ITermSource,
 * whose linked list gets the check mark and which is handed to the dialog as the place to insert
 * terms. The menu and the dialog address lists by their index in the library, up to
 * ITermLists::kMaxLists. The source is looked up afresh on each call, so the answers follow the
 * focus of the moment.
 */
#include "desktop/terms/TermListFieldHelper.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/ITermSource.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/terms/QMLinkFieldsWithTermListsController.h"
#include "desktop/terms/QMTermListDialogController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/ITermLists.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>

namespace {

using Quillmark::ITermLists;

// The position among the first lists of the one linked to the focused field.
std::optional<int> linkedIndex(const ITermLists& lists)
{
    const ITermSource* source = TermListFieldHelper::focusedSource();
    const auto linked = source ? lists.GetListForField(source->FieldIDForSelectedRow()) : nullptr;
    if (!linked)
        return std::nullopt;
    // The match is by name, so of two lists with the same name the first one counts as linked. A
    // linked list at or beyond kMaxLists gives no index.
    const std::string name = linked->GetName();
    for (int i = 0; i < std::min(lists.GetListCount(), ITermLists::kMaxLists); ++i) {
        if (const auto list = lists.GetListAt(i); list && list->GetName() == name)
            return i;
    }
    return std::nullopt;
}

} // namespace

// Along the way that the window's commands take from the keyboard, as its own commands do: a reference window
// leads them from its type and its PDF to its fields, which so serve its library also then.
ITermSource* TermListFieldHelper::focusedSource()
{
    const QWidget* window = QApplication::activeWindow();
    QObject* object = window ? CommandRouter::shared().focusOf(*window) : QApplication::focusWidget();
    for (; object; object = CommandTarget::nextInChain(object)) {
        if (auto* source = dynamic_cast<ITermSource*>(object))
            return source;
    }
    return nullptr;
}

ILibraryWindow* TermListFieldHelper::sourceLibrary()
{
    const ITermSource* source = focusedSource();
    const auto database = source ? source->termDatabase() : nullptr;
    return database ? QMDocumentController::shared().documentForDatabase(database->GetKey()) : nullptr;
}

std::vector<MenuEntry> TermListFieldHelper::termListEntries() const
{
    CBasePtr<ITermLists> lists;
    // If this fails, `lists` stays null, the count becomes 0 and the menu shows only its disabled
    // entry.
    RunReportingFailures([&] { lists = GetTermLists(m_library.getUserDatabase().get()); });
    const int count = lists ? std::min(lists->GetListCount(), ITermLists::kMaxLists) : 0;
    std::vector<MenuEntry> entries;
    const std::optional<int> linked = count > 0 ? linkedIndex(*lists) : std::nullopt;
    for (int i = 0; i < count; ++i) {
        // A list that can't be read, which answers no name, is left out; the others open at their index.
        const auto list = lists->GetListAt(i);
        const std::string name = list ? list->GetName() : std::string();
        if (name.empty())
            continue;
        // `i` is the list's index, not the menu row: if list 1 has no name, the second row still
        // opens list 2. The action captures the library's address instead of this helper, which
        // may be gone by then; the library itself must outlive the entry. With no linked list,
        // `linked == i` is false for every index.
        entries.push_back({.title = qLocalString("%1 Term List", name),
                           .run = [library = &m_library,
                                   i] { TermListFieldHelper(*library).OnToolsTermslistsSubmenuAction(i); },
                           .checked = linked == i});
    }
    if (entries.empty())
        return {{.title = qLocalString("No Term Lists Available"), .enabled = false}};
    return entries;
}

int TermListFieldHelper::indexTermsMenuBasedUponField() const
{
    CBasePtr<ITermLists> lists;
    RunReportingFailures([&] { lists = GetTermLists(m_library.getUserDatabase().get()); });
    // 0 stands for the first list, but also for no link and for lists that couldn't be read.
    return lists ? linkedIndex(*lists).value_or(0) : 0;
}

void TermListFieldHelper::OnToolsTermslistsSubmenuAction(int index) const
{
    openTermLists(index, QMTermListDialogController::TermsTab);
}

void TermListFieldHelper::OnToolsDefineTermlists() const
{
    openTermLists(0, QMTermListDialogController::ListsTab);
}

void TermListFieldHelper::OnToolsLinkTermLists() const
{
    QMLinkFieldsWithTermListsController dialog(&m_library, QApplication::activeWindow());
    dialog.exec();
}

void TermListFieldHelper::openTermLists(int index, int tab) const
{
    // Taken before the dialog runs, because the dialog then becomes the active window and the
    // search would start from its own focus.
    ITermSource* source = focusedSource();
    QMTermListDialogController dialog(QApplication::activeWindow());
    dialog.loadPopups();
    dialog.initDialog(index, source, static_cast<QMTermListDialogController::Tab>(tab), &m_library);
    dialog.exec();
}
