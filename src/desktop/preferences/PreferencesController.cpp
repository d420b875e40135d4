#include "desktop/preferences/PreferencesController.h"

#include "desktop/preferences/PreferencePage.h"
#include "desktop/preferences/PreferencePanels.h"
#include "desktop/shell/messages/MessageBus.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/DefaultButton.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>

namespace {

constinit Common::CPrefInt nLastPanelSelected{"prefLastPanelSelected", 0};

} // namespace

PreferencesController::PreferencesController(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget),
      m_stack(new QStackedWidget),
      m_rerouter(new ActionRerouter(this))
{
    setWindowTitle(qLocalString("Preferences") + "[*]");
    for (const PanelRow& row : kPreferencePanels) {
        PreferencePage* page = row.create();
        page->setContentsMargins(12, 12, 12, 12);
        QMHelpContext::setSecretIdentity(page, row.helpTopic);
        m_entries.push_back({row.panel, page, row.helpTopic});
        m_list->addItem(qLocalString(row.title));
        // Tab goes from the list to the panel's first control; the panel scrolls to whichever has the
        // keyboard.
        m_stack->addWidget(ScrollingPage(page));
        connect(page, &PreferencePage::edited, this, [this, panel = row.panel] { markEdited(panel); });
    }
    m_list->setSpacing(2);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_list, &QListWidget::currentRowChanged, this, &PreferencesController::show);
    connect(m_rerouter, &ActionRerouter::controlChanged, this, [this] { markEdited(current().panel); });

    auto* buttons = new QDialogButtonBox;
    auto* defaults = buttons->addButton(qLocalString("Set &Defaults"), QDialogButtonBox::ResetRole);
    m_revert = buttons->addButton(qLocalString("&Revert Panel"), QDialogButtonBox::ResetRole);
    m_save = buttons->addButton(qLocalString("&Save"), QDialogButtonBox::ApplyRole);
    buttons->addButton(QDialogButtonBox::Close)->setText(qLocalString("&Close"));
    connect(defaults, &QPushButton::clicked, this, &PreferencesController::doSetDefault);
    connect(m_revert, &QPushButton::clicked, this, &PreferencesController::doRevertPanel);
    connect(m_save, &QPushButton::clicked, this, &PreferencesController::doSavePreferences);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The key of the File menu's Close, which this window has no menu bar for.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);

    auto* panes = new QHBoxLayout;
    panes->addWidget(m_list);
    panes->addWidget(m_stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addWidget(buttons);
    MakeDefaultButton(*m_save);
    // Room for the widest panel, but never more than the screen has: at a large scale the buttons would
    // fall below its edge, while the panels scroll.
    ResizeWithinScreen(*this, sizeHint().expandedTo({820, 560}));

    // Settings that other windows store, such as the columns that the list's header changes, show here too,
    // unless the panel holds edits of its own.
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](const PreferencesChanged& change) {
            if (m_saving)
                return;
            m_rerouter->endRerouting();
            for (Entry& entry : m_entries) {
                if (change.has(entry.panel) && !entry.edited)
                    entry.page->load();
            }
            m_rerouter->beginRerouting();
        });
}

PreferencesController::~PreferencesController() = default;

void PreferencesController::showPreferences(int panel)
{
    // A window that is still open keeps the panels that hold edits as they are: the user is at work on them.
    m_rerouter->endRerouting();
    const bool open = isVisible();
    for (Entry& entry : m_entries) {
        if (!open)
            entry.edited = false;
        if (!entry.edited)
            entry.page->load();
    }
    const auto found = std::ranges::find(m_entries, static_cast<PreferencePanel>(panel), &Entry::panel);
    const auto shown = found != m_entries.end()
                           ? found
                           : std::ranges::find(m_entries, PreferencePanel::Libraries, &Entry::panel);
    const int row = static_cast<int>(shown - m_entries.begin());
    if (m_list->currentRow() == row)
        show(row);
    else
        m_list->setCurrentRow(row);
    setEditedFlag();
    // Opened afresh, it starts from the list of panels, as the first time, not from the control that had the
    // keyboard as it closed, such as Close, which Return would press again.
    if (!open)
        m_list->setFocus();
    BringToFront(this);
}

void PreferencesController::show(int row)
{
    if (row < 0 || row >= std::ssize(m_entries))
        return;
    m_stack->setCurrentIndex(row);
    const Entry& entry = m_entries[row];
    nLastPanelSelected = static_cast<int>(entry.panel);
    QMHelpContext::setSecretIdentity(this, entry.helpTopic);
    m_rerouter->attachView(*entry.page);
    m_rerouter->beginRerouting();
    setEditedFlag();
}

PreferencesController::Entry* PreferencesController::entryOf(PreferencePanel panel)
{
    const auto found = std::ranges::find(m_entries, panel, &Entry::panel);
    return found == m_entries.end() ? nullptr : &*found;
}

PreferencesController::Entry& PreferencesController::current()
{
    return m_entries[std::max(m_list->currentRow(), 0)];
}

PreferencePanel PreferencesController::currentPanel() const
{
    return m_entries[std::max(m_list->currentRow(), 0)].panel;
}

bool PreferencesController::isEdited(PreferencePanel panel) const
{
    const auto found = std::ranges::find(m_entries, panel, &Entry::panel);
    return found != m_entries.end() && found->edited;
}

PreferencePage* PreferencesController::page(PreferencePanel panel) const
{
    const auto found = std::ranges::find(m_entries, panel, &Entry::panel);
    return found == m_entries.end() ? nullptr : found->page;
}

void PreferencesController::markEdited(PreferencePanel panel)
{
    if (Entry* entry = entryOf(panel)) {
        entry->edited = true;
        setEditedFlag();
    }
}

void PreferencesController::setEditedFlag()
{
    const bool any = std::ranges::any_of(m_entries, &Entry::edited);
    setWindowModified(any);
    m_save->setEnabled(any);
    m_revert->setEnabled(current().edited);
}

void PreferencesController::doSetDefault()
{
    Entry& entry = current();
    m_rerouter->endRerouting();
    entry.page->setDefaults();
    m_rerouter->beginRerouting();
    entry.edited = true;
    setEditedFlag();
}

void PreferencesController::doRevertPanel()
{
    Entry& entry = current();
    m_rerouter->endRerouting();
    entry.edited = false;
    entry.page->load();
    m_rerouter->beginRerouting();
    setEditedFlag();
}

void PreferencesController::doSavePreferences()
{
    PreferencesChanged change;
    const QScopedValueRollback saving(m_saving, true);
    for (Entry& entry : m_entries) {
        if (!entry.edited)
            continue;
        entry.edited = false;
        change.panels.push_back(entry.panel);
        if (!entry.page->save())
            entry.edited = true;
    }
    // What could not be written holds until the application quits: the panels stay to be saved again.
    PreferenceDomain& preferences = PreferenceDomain::application();
    if (!preferences.writeUnsaved()) {
        const PreferenceDomain::Unsaved unsaved = preferences.unsaved();
        for (Entry& entry : m_entries)
            entry.edited |= std::ranges::count(change.panels, entry.panel) > 0;
        const std::wstring folder = QFileInfo(preferences.file()).path().toStdWString();
        PresentError(unsaved == PreferenceDomain::Unsaved::DiskFull
                         ? wLocalString("IDS_PREFS_NOT_SAVED_DISK_FULL")
                         : wLocalString("IDS_PREFS_NOT_SAVED", folder),
                     this);
    }
    setEditedFlag();
    Controller::MessageBus::application().Send(change);
}
