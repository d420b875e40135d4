/*
 * Provides a line edit of fixed width that reports when to search and keeps the field to search
 * in. Return, emptying the text and Escape all end in `searchHit`, while the menu changes only the
 * chosen field and its prompts. When the toolbar has hidden the edit, `comeIntoView` makes room
 * for it and tells the caller which frame to restore.
 */
#include "desktop/library/search/QuickSearchField.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/FieldNames.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandActions.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kWidthInCharacters = 36;
// In pixels: a window of 700 that needs 715 stops at 740, so it overshoots by less than one step.
constexpr int kWideningStep = 40;

} // namespace

QuickSearchField::QuickSearchField()
{
    setAccessibleName(qLocalString("Search Library"));
    QMHelpContext::setSecretIdentity(this, "Quick Search");
    setClearButtonEnabled(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Assigns the default to itself for the sake of the placeholder and tooltip, which are set
    // there.
    setField(m_field);

    QAction* chooser = addAction(LoadIcon("quick-search-field"), LeadingPosition);
    chooser->setToolTip(qLocalString("Choose the field to search in (Down)"));
    connect(chooser, &QAction::triggered, this, &QuickSearchField::showSearchMenu);
    connect(this, &QLineEdit::returnPressed, this, &QuickSearchField::searchHit);
    // `textEdited` stays silent when code calls `clear()`, so clearing the field from outside
    // starts no search.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            emit searchHit();
    });
}

QSize QuickSearchField::sizeHint() const
{
    // The size policy is fixed, so this hint is the width the field gets: 252 pixels where a
    // character averages 7.
    return {fontMetrics().averageCharWidth() * kWidthInCharacters, QLineEdit::sizeHint().height()};
}

std::optional<QRect> QuickSearchField::comeIntoView()
{
    QWidget* window = this->window();
    // In a window not yet shown the field can't become visible, and the loop would widen it to the
    // whole screen for nothing.
    if (isVisible() || !window->isVisible())
        return std::nullopt;
    const QRect before = window->geometry();
    const QRect screen = window->screen()->availableGeometry();
    while (!isVisible() && window->width() < screen.width()) {
        QRect frame = window->geometry();
        frame.setWidth(std::min(frame.width() + kWideningStep, screen.width()));
        // Growing past the screen's right edge shifts the window left instead, keeping its new
        // width.
        if (frame.right() > screen.right())
            frame.moveRight(screen.right());
        window->setGeometry(frame);
        // The toolbar lays its items out again as the window's layout is given the new width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (!isVisible()) {
        // A screen narrower than the toolbar: the window goes back, and the toolbar's extension shows the
        // field.
        window->setGeometry(before);
        auto* toolbar = qobject_cast<QToolBar*>(parentWidget());
        if (auto* extension = toolbar ? toolbar->findChild<QToolButton*>("qt_toolbar_ext_button") : nullptr)
            extension->click();
    }
    // An unchanged frame, also after the way back above, gives the caller nothing to restore.
    if (window->geometry() == before)
        return std::nullopt;
    return before;
}

void QuickSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down) {
        showSearchMenu();
    } else if (event->key() == Qt::Key_Escape) {
        // Clearing in code emits no `textEdited`, hence the signal sent by hand. It goes out even
        // if the field was empty already.
        clear();
        emit searchHit();
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void QuickSearchField::showSearchMenu()
{
    std::vector<MenuEntry> entries;
    for (const auto& [field, label] : GetFieldList("Find")) {
        entries.push_back({.title = field == Field::Separator ? QString() : ToQString(label),
                           .run = [this, field] { setField(field); },
                           .checked = field == m_field});
    }
    auto* menu = new QMenu(this);
    // Each opening builds a new menu, which would otherwise pile up under the field. It can't live
    // on the stack, as `popup` returns while it is still open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddMenuEntries(*menu, entries);
    menu->popup(mapToGlobal(rect().bottomLeft()));
}

void QuickSearchField::setField(Field field)
{
    // Starts no search: text already typed is searched in the new field at the next hit.
    m_field = field;
    const QString prompt = qLocalString("Search in %@", GetFieldName(field, "Find"));
    setPlaceholderText(field == Field::AnyFieldAndPdf ? qLocalString("Search Library") : prompt);
    setToolTip(prompt);
}
