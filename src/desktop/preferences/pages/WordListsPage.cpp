/*
 * Edits word lists, each through an Editor made of an entry line, two buttons and a list widget
 * that holds the working copy. Both load and setDefaults fill the widgets from the word list
 * service, add and removeSelected change them, and save hands each list back. After changes
 * updateButtons sets which buttons are enabled, and eventFilter and addWord take that state as the
 * rule for whether a word may be added.
 */
#include "desktop/preferences/pages/WordListsPage.h"

#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/ElidingGroupBox.h"

namespace {

// The change-case list is kept in order, whatever the case; the lists that sorting skips as the user
// entered them, and each word once.
bool isKeptSorted(WordListsPage::List list)
{
    return list == WordListsPage::List::ChangeCase;
}

// A strict order, as std::sort and std::upper_bound require: of "Apple" and "apple" neither
// precedes the other, so they count as equal in place.
bool precedes(const QString& one, const QString& other)
{
    return one.compare(other, Qt::CaseInsensitive) < 0;
}

// Throws instead of returning null, so callers can use the result directly but must run inside
// RunReportingFailures, as load, setDefaults and save do.
CBasePtr<Quillmark::IWordListService> service()
{
    auto words = GetWordListService();
    if (!words)
        throw StatusError(Status::CannotInitialize);
    return words;
}

} // namespace

WordListsPage::WordListsPage(std::vector<ListRow> lists)
{
    m_editors.reserve(lists.size());
    for (const ListRow& row : lists)
        addEditor(row, lists.size() == 1);
}

// Only a page with a single list has hasKeys set: with several, the same Alt letters would stand
// on the buttons of each group and be ambiguous.
void WordListsPage::addEditor(const ListRow& row, bool hasKeys)
{
    auto* group = new ElidingGroupBox(qLocalString(row.title));
    Editor& editor = m_editors.emplace_back(
        Editor{row.list, new QLineEdit, new QPushButton(qLocalString(hasKeys ? "&Add" : "Add")),
               new QPushButton(qLocalString(hasKeys ? "Re&move" : "Remove")), new QListWidget});
    ActionRerouter::ignore(*editor.word);
    auto* entry = new QHBoxLayout;
    entry->addWidget(editor.word, 1);
    entry->addWidget(editor.add);
    entry->addWidget(editor.remove);
    auto* rows = new QVBoxLayout(group);
    rows->addLayout(entry);
    rows->addWidget(editor.words, 1);
    column().addWidget(group, 1);

    // The handlers keep the list's value and look the editor up when they run, since a reference
    // into m_editors would dangle if the vector moved its elements. The lookup takes the first
    // match, so a page must show a list once only.
    const List list = row.list;
    connect(editor.word, &QLineEdit::textChanged, this, [this, list] { updateButtons(editorOf(list)); });
    editor.word->installEventFilter(this);
    connect(editor.add, &QPushButton::clicked, this, [this, list] { add(editorOf(list)); });
    connect(editor.remove, &QPushButton::clicked, this, [this, list] { removeSelected(editorOf(list)); });
    // The widget context limits Delete to when the list itself has the focus, so the key still
    // deletes text in the entry line.
    auto* removeKey = new QShortcut(QKeySequence::Delete, editor.words, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, editor.remove, &QPushButton::animateClick);
    connect(editor.words, &QListWidget::itemSelectionChanged, this,
            [this, list] { updateButtons(editorOf(list)); });
    updateButtons(editor);
}

// Return on a word adds it and goes no further: the window's Save, which Return presses from other fields,
// would store every edited panel with it.
bool WordListsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto typed = std::ranges::find(m_editors, watched, &Editor::word);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typed != m_editors.end() &&
            !typed->word->text().trimmed().isEmpty()) {
            // A word already listed has Add disabled: it isn't added, yet the key is still
            // consumed and does not reach Save. With a blank entry the key passes on as usual.
            if (typed->add->isEnabled())
                typed->add->click();
            return true;
        }
    }
    return PreferencePage::eventFilter(watched, event);
}

WordListsPage::Editor& WordListsPage::editorOf(List list)
{
    // The result is not checked against the end, so the list must be one this page was built with.
    // The same holds for words and addWord, which come through here.
    return *std::ranges::find(m_editors, list, &Editor::list);
}

const WordListsPage::Editor& WordListsPage::editorOf(List list) const
{
    return *std::ranges::find(m_editors, list, &Editor::list);
}

void WordListsPage::load()
{
    RunReportingFailures([this] {
        for (Editor& editor : m_editors)
            show(editor, service()->GetWords(editor.list));
    });
}

void WordListsPage::setDefaults()
{
    RunReportingFailures([this] {
        for (Editor& editor : m_editors)
            show(editor, service()->GetDefaultWords(editor.list));
    });
}

bool WordListsPage::save()
{
    // The lists are stored one after another: a failure ends the loop with the earlier ones
    // already handed over.
    return RunReportingFailures([this] {
        for (const Editor& editor : m_editors) {
            std::vector<std::string> words;
            // Qualified because the local vector hides the method of the same name.
            for (const QString& word : this->words(editor.list))
                words.push_back(word.toStdString());
            FailOnError(service()->SetWords(editor.list, words));
        }
    });
}

QStringList WordListsPage::words(List list) const
{
    QStringList shown;
    const QListWidget& words = *editorOf(list).words;
    for (int row = 0; row < words.count(); ++row)
        shown << words.item(row)->text();
    return shown;
}

bool WordListsPage::addWord(List list, const QString& word)
{
    Editor& editor = editorOf(list);
    // Goes through the entry line and button, so the rules are those for typing. The signal from
    // setText updates the button before it is tested; a blank or refused word returns false and
    // stays in the line.
    editor.word->setText(word);
    if (!editor.add->isEnabled())
        return false;
    editor.add->click();
    return true;
}

void WordListsPage::show(Editor& editor, const std::vector<std::string>& words)
{
    QStringList shown;
    for (const std::string& word : words)
        shown << ToQString(word);
    // Needed for more than looks: add places new words by binary search, which relies on this
    // order.
    if (isKeptSorted(editor.list))
        std::sort(shown.begin(), shown.end(), precedes);
    editor.words->clear();
    editor.words->addItems(shown);
    updateButtons(editor);
}

void WordListsPage::add(Editor& editor)
{
    const QString word = editor.word->text().trimmed();
    if (word.isEmpty())
        return;
    QStringList shown = words(editor.list);
    shown << word;
    if (isKeptSorted(editor.list)) {
        // Sorted before, so the new word goes after those that differ from it only in case.
        const auto place = std::upper_bound(shown.begin(), shown.end() - 1, word, precedes);
        // For "cat" added to apple, Cat, dog: it is appended at 3, the search over the first three
        // stops at dog, 2, and the move gives apple, Cat, cat, dog.
        shown.move(shown.size() - 1, place - shown.begin());
    }
    editor.words->clear();
    editor.words->addItems(shown);
    editor.word->clear();
    // The last match, since a sorted list may already hold the same word and the new one goes
    // after it.
    editor.words->setCurrentRow(static_cast<int>(shown.lastIndexOf(word)));
    editor.words->scrollToItem(editor.words->currentItem());
    updateButtons(editor);
}

void WordListsPage::removeSelected(Editor& editor)
{
    const int row = editor.words->currentRow();
    // A row can be current without being selected, so the row number alone does not show that the
    // user picked it.
    if (row < 0 || !editor.words->currentItem()->isSelected())
        return;
    // Taking an item out of the widget passes its ownership to the caller, so it must be deleted
    // here.
    delete editor.words->takeItem(row);
    // Selects the word that moved up, or the new last one: removing row 2 of 3 gives min(2, 1) =
    // 1. Removing the only row gives -1, which means no row.
    editor.words->setCurrentRow(std::min(row, editor.words->count() - 1));
    // The removed word may be the one in the entry line, which can now be added again.
    updateButtons(editor);
}

void WordListsPage::updateButtons(Editor& editor)
{
    const QString word = editor.word->text().trimmed();
    // Only the lists not kept sorted refuse a repeated word, and only in the same case: with "the"
    // listed, "The" may still be added.
    const bool listed =
        !isKeptSorted(editor.list) && !editor.words->findItems(word, Qt::MatchExactly).isEmpty();
    editor.add->setEnabled(!word.isEmpty() && !listed);
    editor.remove->setEnabled(!editor.words->selectedItems().isEmpty());
}
