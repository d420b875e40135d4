/*
 * Edits what opens at launch, the list of library paths for that, and two further choices about
 * library names and desktop search. Values come from two stores, the typed preferences and the
 * application's PreferenceDomain, and meet in show, which both load and setDefaults use. The list
 * widget itself is the working copy of the paths, which libraries() reads back for save. Whatever
 * alters the launch action, the selection or the set of open libraries leads to updateButtons,
 * which decides what is enabled.
 */
#include "desktop/preferences/pages/LibrariesPage.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

using Common::Preferences::bShowNameInRefWindow;
using Common::Preferences::iLastSelectedLibraryAction;

namespace {

constexpr const char* kLibrariesKey = "DefaultLibraries";
// The index of the choice, as text; opening a library reads it.
constexpr const char* kSearchKey = "SupportSpotlightPref";
// An index into the search pop-up, whose titles are added as always, never, ask. It must move if
// those do.
constexpr int kSearchNever = 1;

} // namespace

LibrariesPage::LibrariesPage()
    : m_action(new QComboBox),
      m_libraries(new QListWidget),
      m_addOpen(new QPushButton(qLocalString("IDS_PREFS_ADD_OPEN_LIBRARIES"))),
      m_remove(new QPushButton(qLocalString("Re&move"))),
      m_showName(new WrappingCheckBox(qLocalString("IDS_PREFS_SHOW_LIBRARY_NAME"))),
      m_search(new QComboBox)
{
    // In the order of Action, since the pop-up's index is compared with Listed and stored as the
    // preference.
    for (const char* title : {"IDS_PREFS_OPEN_MOST_RECENT", "IDS_PREFS_OPEN_LISTED", "IDS_PREFS_OPEN_ASK"})
        m_action->addItem(qLocalString(title));
    // The pop-ups, whose choices are sentences, go under their labels where they have no room beside them.
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(qLocalString("IDS_PREFS_AT_LAUNCH"), m_action);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addOpen);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    column().addLayout(form);
    column().addWidget(m_libraries, 1);
    column().addLayout(buttons);
    column().addWidget(m_showName);
    for (const char* title : {"IDS_PREFS_SEARCH_ALWAYS", "IDS_PREFS_SEARCH_NEVER", "IDS_PREFS_SEARCH_ASK"})
        m_search->addItem(qLocalString(title));
    auto* search = new QFormLayout;
    search->setRowWrapPolicy(QFormLayout::WrapLongRows);
    search->addRow(qLocalString("IDS_PREFS_DESKTOP_SEARCH"), m_search);
    column().addLayout(search);

    connect(m_action, &QComboBox::currentIndexChanged, this, &LibrariesPage::updateButtons);
    connect(&QMDocumentController::shared(), &QMDocumentController::libraryOpened, this,
            &LibrariesPage::updateButtons);
    connect(&QMDocumentController::shared(), &QMDocumentController::libraryClosed, this,
            &LibrariesPage::updateButtons);
    connect(m_libraries, &QListWidget::itemSelectionChanged, this, &LibrariesPage::updateButtons);
    connect(m_addOpen, &QPushButton::clicked, this, &LibrariesPage::addOpenLibraries);
    ActionRerouter::ignore(*m_addOpen); // Libraries added are told; none added changes nothing.
    // Works only while the list has the keyboard, so Delete keeps its usual meaning elsewhere. It
    // goes through the button, so a disabled Remove ignores the key as well.
    auto* removeKey = new QShortcut(QKeySequence::Delete, m_libraries, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, m_remove, &QPushButton::animateClick);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // The current item can outlive the selection, so both are tested. Deleting the item also
        // takes its row out of the list.
        if (QListWidgetItem* item = m_libraries->currentItem(); item && item->isSelected())
            delete item;
        updateButtons();
    });
}

void LibrariesPage::load()
{
    PreferenceDomain& settings = PreferenceDomain::application();
    QString search = settings.value(kSearchKey).toString();
    // With nothing stored, the default is written right away and not left to save, so the key has
    // a value once the page has loaded, even if the user then cancels.
    if (search.isEmpty()) {
        search = QString::number(kSearchNever);
        settings.setValue(kSearchKey, search);
    }
    show(iLastSelectedLibraryAction, settings.strings(kLibrariesKey), bShowNameInRefWindow, search.toInt());
}

void LibrariesPage::setDefaults()
{
    show(iLastSelectedLibraryAction.defaultValue(), {}, bShowNameInRefWindow.defaultValue(), kSearchNever);
}

void LibrariesPage::show(int action, const QStringList& libraries, bool showName, int search)
{
    // A stored number outside the pop-up falls back: with three choices, 7 gives kSearchNever, and
    // for the launch action MostRecent. Text that isn't a number has already become 0 in load,
    // which is a valid index and so selects the first choice.
    m_search->setCurrentIndex(search >= 0 && search < m_search->count() ? search : kSearchNever);
    m_action->setCurrentIndex(action >= 0 && action < m_action->count() ? action : MostRecent);
    m_libraries->clear();
    m_libraries->addItems(libraries);
    m_showName->setChecked(showName);
    // Called outright, because the pop-up emits currentIndexChanged only when its index differs
    // from before.
    updateButtons();
}

bool LibrariesPage::save()
{
    bShowNameInRefWindow = m_showName->isChecked();
    // The paths are stored whatever the launch action, so a list that is disabled now is still
    // there when Listed is chosen again.
    PreferenceDomain::application().setValue(kLibrariesKey, libraries());
    iLastSelectedLibraryAction = m_action->currentIndex();
    PreferenceDomain::application().setValue(kSearchKey, QString::number(m_search->currentIndex()));
    return true;
}

QStringList LibrariesPage::libraries() const
{
    QStringList paths;
    for (int row = 0; row < m_libraries->count(); ++row)
        paths << m_libraries->item(row)->text();
    return paths;
}

bool LibrariesPage::addOpenLibraries()
{
    QMDocumentController& documents = QMDocumentController::shared();
    const QStringList listed = libraries();
    bool added = false;
    for (const ILibraryWindow* library : documents.libraryDocuments()) {
        const QString path = documents.pathOf(*library).qstring();
        // A library without a path is passed over. The snapshot in listed was taken before the
        // loop, so the search of the widget is what catches a path added by an earlier turn, as
        // when two documents give the same one.
        if (!path.isEmpty() && !listed.contains(path) &&
            m_libraries->findItems(path, Qt::MatchExactly).isEmpty()) {
            m_libraries->addItem(path);
            added = true;
        }
    }
    updateButtons();
    // Told only when a row was really added; a click that finds everything listed leaves the page
    // unedited.
    if (added)
        emit edited();
    return added;
}

void LibrariesPage::updateButtons()
{
    // The list counts only for its own launch action.
    const bool listed = m_action->currentIndex() == Listed;
    m_libraries->setEnabled(listed);
    // Depends on the open libraries too, which is why libraryOpened and libraryClosed are
    // connected here.
    m_addOpen->setEnabled(listed && !QMDocumentController::shared().libraryDocuments().empty());
    m_remove->setEnabled(listed && !m_libraries->selectedItems().isEmpty());
}
