/*
 * Takes the field's text from a search hit to a request, and announces the terms to highlight once
 * that request succeeds. The Quick Search command brings the field into view first, and the next
 * hit puts the window's frame back. `searchHit` and `end` share the flag that says whether a
 * result is showing.
 */
#include "desktop/library/search/QuickSearch.h"

#include "desktop/library/search/QuickSearchField.h"
#include "desktop/shell/commands/ListCommands.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/StatusError.h"
#include "gateway/FieldNames.h"
#include "widgets/commands/CommandTarget.h"

namespace {

Field highlightedField(Field searched)
{
    // A choice wider or narrower than what is highlighted is mapped to its nearest field: a first
    // author search highlights in `Field::Author`.
    if (searched == Field::AnyFieldAndPdf)
        return Field::AnyField;
    return searched == Field::FirstAuthor ? Field::Author : searched;
}

} // namespace

QuickSearch::QuickSearch(ILibraryWindow& library, QuickSearchField& field)
    : CGeneralController(library), m_library(library), m_field(field)
{
    connect(&field, &QuickSearchField::searchHit, this,
            [this] { RunReportingFailures([this] { searchHit(); }); });
    CommandTarget::of(&library).handle(kQuickSearch, [this] {
        if (const std::optional<QRect> before = m_field.comeIntoView(); before) {
            // Widened twice before a search, it goes back to the first frame, unless sized in between.
            if (!m_frameBeforeSearch || before->width() != m_widenedWidth)
                m_frameBeforeSearch = before;
            // Measured after the widening, so that a later difference means that the window was
            // sized by something else.
            m_widenedWidth = m_field.window()->width();
        }
        m_field.setFocus();
        m_field.selectAll();
    });
}

QStringList QuickSearch::termsOf(QString text)
{
    QStringList terms;
    // With `deep "sea ice" core`, the phrase `sea ice` is taken out first, then `deep` and `core`.
    // A quote without a partner stays part of its word.
    for (qsizetype open = 0, close = 0;
         (open = text.indexOf('"')) >= 0 && (close = text.indexOf('"', open + 1)) >= 0;) {
        terms << text.mid(open + 1, close - open - 1);
        text.replace(open, close - open + 1, ' ');
    }
    terms << text.split(' ');
    terms.removeAll(QString());
    return terms;
}

void QuickSearch::end()
{
    // The flag falls before anything is cleared or announced, so a repeated call does nothing.
    if (!std::exchange(m_isShowingResult, false))
        return;
    m_field.clear();
    emit highlightChanged({}, Field::None);
}

void QuickSearch::searchHit()
{
    // A window that the user has sized meanwhile keeps the size they gave it.
    QWidget* window = m_field.window();
    if (const std::optional<QRect> before = std::exchange(m_frameBeforeSearch, std::nullopt);
        before && window->width() == m_widenedWidth)
        window->setGeometry(*before);
    const QStringList terms = termsOf(m_field.text());
    // Spaces or empty quotes alone count as no search, and the list returns to the current group.
    if (terms.isEmpty()) {
        end();
        if (auto* groups = m_library.providers().find<ILibraryGroups>())
            groups->displayCurrentGroup();
        return;
    }

    const Field field = m_field.field();
    QuickSearchRequest request{.search = {.recNumOptional = true}};
    for (const QString& term : terms) {
        request.search.terms.emplace_back(SearchOp::And, field, GetFieldName(field, "Find"),
                                          SearchOp::Contains, term.toStdWString());
    }
    // On failure the flag and the highlight stay as they were, still matching the earlier result
    // if there was one.
    if (!messages().Send(request))
        return;
    m_isShowingResult = true;
    emit highlightChanged(terms, highlightedField(field));
}
