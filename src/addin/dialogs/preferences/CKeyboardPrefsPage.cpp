/*
 * Lets the user pick a command in a list and type a new shortcut for it. The page works on its own
 * copies in m_items, whose order is that of the list's rows, and the owner of the page reads them
 * through items(). Keys typed into the read-only field pass through eventFilter to filterKeyDown,
 * which keeps them in m_newKey until assign gives them to the current row. updateControls then
 * shows that row again.
 */
#include "addin/dialogs/preferences/CKeyboardPrefsPage.h"

#include "addin/document/WordApp.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "wordapi/Keys.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kF1 = 0x70, kF16 = 0x7F;
constexpr int kListWidth = 250;
// Of the screen's height, what the list may take so that the dialog around it still fits.
constexpr double kMostOfScreen = 0.6;

bool isFunctionKey(int virtualKey)
{
    return virtualKey >= kF1 && virtualKey <= kF16;
}

bool isSameShortcut(const Quillmark::HotKey& a, const Quillmark::HotKey& b)
{
    // The other members don't count, so a stored shortcut matches a typed one even if they differ
    // in the scan code.
    return a.character == b.character && a.modifiers == b.modifiers;
}

// Empty unless it can be a shortcut: with Shift alone, a key types.
Quillmark::HotKey hotKeyOf(const QKeyEvent& event)
{
    const int code = Word::KeyCodeOf(event.keyCombination());
    const int key = code & Word::kVirtualKeyMask;
    const int modifiers = code & ~Word::kVirtualKeyMask;
    // Ctrl+K and Shift+F5 pass; K, Shift+K and Tab give an empty key.
    if ((modifiers & ~Word::kKeyShift) == 0 && !isFunctionKey(key))
        return {};
    return {static_cast<std::uint16_t>(key), static_cast<std::uint16_t>(modifiers),
            static_cast<std::int32_t>(event.nativeScanCode() << 8), event.key()};
}

// Tall enough for every command, unless the screen is too small for that.
// As wide as the commands' names at the font in use, which a large font makes more than the least width, but
// no more than half the screen.
int listWidthFor(const QListWidget& list)
{
    int widest = 0;
    for (int row = 0; row < list.count(); ++row)
        widest = std::max(widest, list.fontMetrics().horizontalAdvance(list.item(row)->text()));
    // The items' margins, the frame and a scroll bar.
    const int wanted = widest + 2 * list.fontMetrics().averageCharWidth() + 2 * list.frameWidth() +
                       list.verticalScrollBar()->sizeHint().width();
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A screen 1920 wide allows 960; one 400 wide would allow 200, so the bound becomes
    // 250.
    return std::clamp(wanted, kListWidth,
                      std::max(kListWidth, list.screen()->availableGeometry().width() / 2));
}

int listHeightFor(const QListWidget& list)
{
    // Takes the first row's height for every row: 40 rows of 20 with a frame of 1 need 802, and a
    // screen 1000 high cuts that to 600.
    const int all = list.count() * list.sizeHintForRow(0) + 2 * list.frameWidth();
    return std::min(all, static_cast<int>(list.screen()->availableGeometry().height() * kMostOfScreen));
}

QString MakeDescription(const Quillmark::HotKey& key)
{
    const int code = BuildKeyCode(key);
    return code == 0 ? QString() : ToQString(gWordApp->KeyString(code));
}

} // namespace

int BuildKeyCode(const Quillmark::HotKey& key)
{
    if (key.character == 0 || (key.modifiers == 0 && !isFunctionKey(key.character)))
        return 0;
    return Word::BuildKeyCode(key.character, key.modifiers);
}

CKeyboardPrefsPage::CKeyboardPrefsPage(std::vector<KeyboardPrefItem> items)
    : m_items(std::move(items)),
      m_commands(new QListWidget),
      m_description(new QLabel),
      m_currentShortcut(new QLabel),
      m_newShortcut(new QLineEdit),
      m_assignedTo(new QLabel)
{
    for (const KeyboardPrefItem& item : m_items)
        m_commands->addItem(ToQString(item.label));
    m_commands->setMinimumWidth(listWidthFor(*m_commands));
    m_commands->setMinimumHeight(listHeightFor(*m_commands));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop);
    // Room for three lines, so that the controls below don't move when a shorter description is
    // shown.
    m_description->setMinimumHeight(3 * fontMetrics().lineSpacing());
    m_assignedTo->setWordWrap(true);
    m_newShortcut->setReadOnly(true);
    m_newShortcut->setPlaceholderText(qLocalString("Press the keys"));
    m_newShortcut->installEventFilter(this);

    auto* const form = new QFormLayout;
    form->addRow(m_description);
    form->addRow(qLocalString("Current shortcut:"), m_currentShortcut);
    form->addRow(qLocalString("&New shortcut:"), m_newShortcut);
    form->addRow(qLocalString("Assigned to:"), m_assignedTo);
    auto* const buttons = new QHBoxLayout;
    const auto addButton = [&](const char* title, auto action) {
        auto* const button = new QPushButton(qLocalString(title));
        // Otherwise Enter could press one of these buttons instead of the dialog's default one.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    };
    addButton("&Assign", [this] { assign(m_newKey); });
    addButton("&Remove", [this] { assign({}); });
    addButton("Reset A&ll", [this] { resetAll(); });
    form->addRow(buttons);

    auto* const layout = new QHBoxLayout(this);
    layout->addWidget(m_commands);
    layout->addLayout(form, 1);
    connect(m_commands, &QListWidget::currentRowChanged, this, &CKeyboardPrefsPage::updateControls);
    // Comes after the connection, so that selecting the first row also fills in the controls.
    m_commands->setCurrentRow(0);
}

bool CKeyboardPrefsPage::eventFilter(QObject*, QEvent* event)
{
    // The dialog's own shortcuts can be typed too.
    if (event->type() == QEvent::ShortcutOverride && !hotKeyOf(*static_cast<QKeyEvent*>(event)).empty()) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press instead of
        // triggering the shortcut. Alt+R, for example, then reaches the field and doesn't press
        // Remove.
        event->accept();
        return true;
    }
    return event->type() == QEvent::KeyPress && filterKeyDown(*static_cast<QKeyEvent*>(event));
}

bool CKeyboardPrefsPage::filterKeyDown(const QKeyEvent& event)
{
    const Quillmark::HotKey key = hotKeyOf(event);
    // Left to the field, so that Tab still moves the focus on.
    if (key.empty())
        return false;
    m_newKey = key;
    m_newShortcut->setText(MakeDescription(key));
    m_assignedTo->setText(ToQString(ownerOf(key)));
    return true;
}

std::wstring CKeyboardPrefsPage::ownerOf(const Quillmark::HotKey& key) const
{
    // The rows are asked before the word processor, because they hold changes that it hasn't been
    // told of yet.
    for (const KeyboardPrefItem& item : m_items) {
        if (isSameShortcut(item.key, key))
            return item.label;
    }
    // A macro that none of the rows has any more is about to lose the key.
    const Word::KeyBindingPtr binding = gWordApp->FindKey(BuildKeyCode(key));
    return binding && binding->KeyCategory() == Word::KeyCategory::Command ? binding->Command()
                                                                           : std::wstring();
}

void CKeyboardPrefsPage::assign(Quillmark::HotKey key)
{
    // A shortcut belongs to one command at most, so it is taken from its present owner first. Done
    // after the assignment below, this would clear the new row as well. With an empty key, as
    // Remove passes, the loop changes nothing.
    for (KeyboardPrefItem& item : m_items) {
        if (isSameShortcut(item.key, key))
            item.key = {};
    }
    m_items.at(m_commands->currentRow()).key = key;
    updateControls();
}

void CKeyboardPrefsPage::resetAll()
{
    // Changes the page's copies only; the preferences keep their values until the dialog stores
    // the items.
    for (KeyboardPrefItem& item : m_items)
        item.key = item.preference->GetDefault();
    updateControls();
}

void CKeyboardPrefsPage::updateControls()
{
    // Needs a current row: without one the index is -1, and at() throws.
    const KeyboardPrefItem& item = m_items.at(m_commands->currentRow());
    m_description->setText(ToQString(item.description));
    m_currentShortcut->setText(item.key.empty() ? qLocalString("None") : MakeDescription(item.key));
    // What was typed for another row, and who owned it, no longer applies to what is shown.
    m_newShortcut->clear();
    m_assignedTo->clear();
}
