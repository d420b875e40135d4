/*
 * Builds the dialog for compressing a library and turns its buttons into a CompressionChoice. The
 * constructor lays out three boxes of radio buttons and disables the choices that the library
 * can't serve, filling the group list on the way. Nothing is compressed here: the caller runs the
 * dialog, then reads choice() and emailCompressedLibrary(). The selection is fixed when the dialog
 * opens, while a group's records are read when choice() is called.
 */
#include "desktop/files/CompressRecsDlgController.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "sharedkit/QMHelpContext.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A box of radio buttons, the first chosen.
void addChoices(QLayout& layout, const char* title, const char* first, std::initializer_list<QWidget*> others)
{
    auto* box = new QGroupBox(qLocalString(title));
    auto* rows = new QVBoxLayout(box);
    // The first button isn't kept by the callers: it counts as chosen when none of the others in
    // its box is. Qt makes radio buttons with the same parent exclude each other, so each question
    // needs a box of its own.
    auto* chosen = new QRadioButton(qLocalString(first));
    chosen->setChecked(true);
    rows->addWidget(chosen);
    for (QWidget* other : others)
        rows->addWidget(other);
    layout.addWidget(box);
}

QRadioButton* radioButton(const char* title, const char* name)
{
    auto* button = new QRadioButton(qLocalString(title));
    button->setObjectName(name);
    return button;
}

} // namespace

// The member widgets start without a parent. Adding them to the boxes' layouts hands them to the
// dialog, which deletes them with itself.
CompressRecsDlgController::CompressRecsDlgController(ILibraryWindow& library)
    : QDialog(library.window()),
      m_library(library),
      m_selection(library.GetSelectedRecordList()),
      m_email(radioButton("Create and &e-mail", "email")),
      m_withoutAttachments(radioButton("With&out file attachments", "withoutAttachments")),
      m_selected(radioButton("&Selected references", "selected")),
      m_group(radioButton("All references in a &group or group set:", "group")),
      m_userGroupsPopup(new QComboBox)
{
    setWindowTitle(qLocalString("Compress Library"));
    setWindowModality(Qt::WindowModal);
    QMHelpContext::setSecretIdentity(this, "Compressed Library");

    auto* libraryName = new QLabel(qLocalString("Library: %1", library.displayName()));
    libraryName->setTextFormat(Qt::PlainText);
    libraryName->setWordWrap(true); // A long name takes lines, where it widened the dialog past the screen.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(qLocalString("Next..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps to the size that its contents ask for, and the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(libraryName);
    addChoices(*layout, "References", "&All references in the library",
               {m_selected, m_group, m_userGroupsPopup});
    addChoices(*layout, "Attachments", "&With file attachments", {m_withoutAttachments});
    addChoices(*layout, "Compressed library", "&Create", {m_email});
    layout->addWidget(buttons);

    // Not those of the Trash or of an online search, which lie in other databases.
    const auto inLibrary = [key = library.getDatabase()->GetKey()](const RecordId& id) {
        return id.database == key;
    };
    // all_of is true for an empty list, so the count is tested as well. One record from another
    // database is enough to disable the choice.
    m_selected->setEnabled(m_selection->GetCount() > 0 &&
                           std::ranges::all_of(m_selection->GetRecordIDs(), inLibrary));
    addGroupSets();
    // Has to follow addGroupSets(), which fills the list. The list itself starts disabled, since
    // "All references" is chosen, and then follows the group button.
    m_group->setEnabled(m_userGroupsPopup->count() > 0);
    m_userGroupsPopup->setEnabled(false);
    // Long group names are cut short in the box rather than widening the dialog.
    m_userGroupsPopup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(m_group, &QRadioButton::toggled, m_userGroupsPopup, &QWidget::setEnabled);
}

void CompressRecsDlgController::addGroupSets()
{
    const ILibraryGroups* groups = m_library.providers().find<ILibraryGroups>();
    // A library without groups gives an empty list here, which in the end disables the group
    // choice.
    for (const GroupSetInfo& set : groups ? groups->groupSets() : std::vector<GroupSetInfo>()) {
        // The set's heading goes in after its groups, once it is known that one was added. If the
        // list has 3 rows and two groups follow as rows 3 and 4, the heading is inserted at 3 and
        // they move to 4 and 5. A set whose groups are all empty leaves no row.
        const int setRow = m_userGroupsPopup->count();
        for (const GroupInfo& group : set.groups) {
            if (const auto records = groups->recordsOf(group.id); records && records->GetCount() > 0)
                m_userGroupsPopup->addItem(qLocalString(" - %@", group.name), ToQString(group.id));
        }
        if (m_userGroupsPopup->count() > setRow)
            m_userGroupsPopup->insertItem(setRow, ToQString(set.name), ToQString(set.id));
    }
    // Inserting a heading above the current row moves the current row down with its item, so the
    // first heading is selected explicitly.
    m_userGroupsPopup->setCurrentIndex(0);
}

CompressionChoice CompressRecsDlgController::choice() const
{
    // With neither button below checked, records stays null, which stands for the whole library.
    CompressionChoice choice{.excludeAttachments = m_withoutAttachments->isChecked()};
    if (m_selected->isChecked()) {
        choice.records = m_selection;
    } else if (m_group->isChecked()) {
        choice.groupId = m_userGroupsPopup->currentData().toString().toStdString();
        // The group button can be chosen only if the list has rows, and those come from this
        // provider. The id may be that of a set or of a group, as both kinds of row carry theirs.
        choice.records = m_library.providers().find<ILibraryGroups>()->recordsOf(choice.groupId);
        if (!choice.records) // The group has gone meanwhile, which must not mean the whole library.
            choice.records = GetDatabaseService()->CreateRecordList();
    }
    return choice;
}

bool CompressRecsDlgController::emailCompressedLibrary() const
{
    return m_email->isChecked();
}
