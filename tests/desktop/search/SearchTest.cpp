/*
 * Launches a library with four known references and an open search pane, and gives the tests the
 * means to fill in the pane and read it back. References are named by record number, from 1, and
 * ids holds the matching id at the position one below. The free functions find widgets by the
 * names a user sees or hears, so they work on any form that uses the same rows.
 */
#include "desktop/search/SearchTest.h"

#include "desktop/groups/view/OGroupView.h"
#include "desktop/search/pane/SearchTableController.h"
#include "desktop/search/rows/OSearchCriteriaGrid.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/RecordExchange.h"
#include "support/NextDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

void SearchTest::SetUp()
{
    // Before the launch, so that the pane starts from its built-in rows and not from a default
    // that an earlier test saved.
    CFileUtils::remove(CGlobalSearchSettings::DefaultSearchFile());
    const auto database = launchWithLibrary().getDatabase();
    const struct {
        const wchar_t *author, *year, *title;
    } references[] = {{L"Smith", L"2001", L"Cell growth"},
                      {L"Smith", L"2010", L"Cells divide"},
                      {L"Jones", L"2010", L"Plant cell"},
                      {L"Müller", L"1999", L"Stars"}};
    for (const auto& [author, year, title] : references) {
        const QMRecord record =
            MakeRecord({{Field::Author, author}, {Field::Year, year}, {Field::Title, title}});
        ids.push_back(StoreXML(*database, {}, record, false));
    }
    settle();
    // The references went straight into the database, so the list is shown anew to include them.
    groups().displayCurrentGroup();
    ASSERT_TRUE(run("tools.search"));
}

void SearchTest::restart()
{
    // Read before closing, since the library is gone afterwards.
    const CPath file = library().getDatabase()->GetPath();
    ASSERT_TRUE(documents().closeDocument(library()));
    settle();
    launch({file});
    // Fetches each id again from the reopened database, which relies on ids being in the order of
    // the record numbers.
    for (int number = 1; number <= std::ssize(ids); ++number)
        ASSERT_EQ(library().getDatabase()->GetRecordID(number, ids[number - 1]), OVServices::Status::Ok);
    settle();
}

QWidget& SearchTest::pane()
{
    return *library().window()->findChild<SearchTableController*>();
}

ILibraryWindow::RecordList SearchTest::records(const Numbers& numbers) const
{
    std::vector<RecordId> chosen;
    for (const int number : numbers)
        chosen.push_back(ids[number - 1]);
    return ListOf(chosen);
}

// Asks for the group's own records, whatever the list is showing, after letting pending updates
// finish.
Numbers SearchTest::membersOf(std::string_view groupId) const
{
    settle();
    return numbersOf(*groups().recordsOf(groupId));
}

void SearchTest::runDialog(std::string_view commandId, const std::function<void(QWidget&)>& act)
{
    activate(library().window());
    // Gives the group tree the focus, so that a command that acts on the focused view finds the
    // groups.
    for (auto* tree : library().window()->findChildren<QTreeView*>()) {
        if (dynamic_cast<OGroupView*>(tree))
            tree->setFocus();
    }
    // Set up before the command runs, because the dialog opens during it. One that act leaves open
    // is recorded as a failure and rejected, so that the test can go on.
    OnNextDialog([&act](QDialog& dialog) {
        act(dialog);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "The dialog stayed open.";
            dialog.reject();
        }
    });
    ASSERT_TRUE(run(commandId));
    settle();
}

Numbers SearchTest::numbersOf(const OVServices::IRecordList& records) const
{
    Numbers numbers;
    for (const std::string& text : TextsOf(records, Field::RecordNumber))
        numbers.push_back(std::stoi(text));
    // Sorted, so the tests compare which references are listed and not their order.
    std::ranges::sort(numbers);
    return numbers;
}

std::vector<CSearchCriteriaRow*> RowsOf(const QWidget& form)
{
    return form.findChild<OSearchCriteriaGrid*>()->rows<CSearchCriteriaRow>();
}

// Matches either the text or the tooltip, so buttons that show only an icon can be found too. It
// throws when nothing matches, as a reference can't stand for a missing button.
QAbstractButton& ButtonOf(const QWidget& parent, const QString& title)
{
    for (auto* button : parent.findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == title || button->toolTip() == title)
            return *button;
    }
    throw std::runtime_error("No button " + title.toStdString());
}

QComboBox& PopupOf(const QWidget& parent, const QString& name)
{
    for (auto* popup : parent.findChildren<QComboBox*>()) {
        if (popup->accessibleName() == name)
            return *popup;
    }
    throw std::runtime_error("No pop-up " + name.toStdString());
}

QStringList ItemsOf(const QComboBox& popup)
{
    QStringList items;
    for (int index = 0; index < popup.count(); ++index)
        items << popup.itemText(index);
    return items;
}

void Choose(const QWidget& parent, const QString& popupName, const QString& item)
{
    QComboBox& popup = PopupOf(parent, popupName);
    // Without this check a missing item would give index -1, which clears the pop-up's choice.
    ASSERT_GE(popup.findText(item), 0) << item.toStdString();
    popup.setCurrentIndex(popup.findText(item));
}

void Enter(const QWidget& form, const std::vector<RowEntry>& entries)
{
    // The rows are fetched again for each click, as the click changes them, but the count runs on
    // its own, so the loop ends even if a button does nothing.
    for (auto count = RowsOf(form).size(); count > entries.size(); --count)
        ButtonOf(*RowsOf(form).back(), "Remove this row").click();
    for (auto count = RowsOf(form).size(); count < entries.size(); ++count)
        ButtonOf(*RowsOf(form).back(), "Add a row").click();
    auto entry = entries.begin();
    for (const CSearchCriteriaRow* row : RowsOf(form)) {
        const auto& [field, value, comparison, joint] = *entry++;
        // The field goes first, as the comparisons on offer depend on it.
        for (const auto& [popup, item] :
             {std::pair{"Field", field}, {"Comparison", comparison}, {"Operator", joint}}) {
            if (!item.isEmpty())
                Choose(*row, popup, item);
        }
        if (!value.isEmpty())
            row->findChild<QTextEdit*>()->setPlainText(value);
    }
}

QStringList RowTexts(const QWidget& form)
{
    QStringList texts;
    for (const CSearchCriteriaRow* row : RowsOf(form)) {
        QStringList cells;
        // The names fix the order of the cells, whatever order the pop-ups were created in. Hidden
        // ones are left out: a first row gives "Author|Contains|smith", a later one
        // "And|Year|Contains|2010".
        for (const char* name : {"Operator", "Field", "Comparison", "Group"}) {
            for (const auto* popup : row->findChildren<QComboBox*>()) {
                if (popup->accessibleName() == name && !popup->isHidden())
                    cells << popup->currentText();
            }
        }
        if (const auto* term = qobject_cast<const SearchTermView*>(row))
            cells << ToQString(term->getTerm().value);
        texts << cells.join('|');
    }
    return texts;
}
