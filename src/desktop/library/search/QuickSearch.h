#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "services/FieldID.h"

#include <QRect>
#include <QStringList>

#include <optional>

class QuickSearchField;

// Turns what is typed into the search field into a search, and says what to highlight.
class QuickSearch : public Controller::CGeneralController {
    Q_OBJECT

public:
    QuickSearch(ILibraryWindow& library, QuickSearchField& field);

    // The quoted phrases, then the words.
    static QStringList termsOf(QString text);

    // Call when the list shows something else than the result.
    void end();

signals:
    // The field is Field::AnyField for all of them. No terms switch it off.
    void highlightChanged(const QStringList& terms, Field field);

private:
    void searchHit();

    ILibraryWindow& m_library;
    QuickSearchField& m_field;
    bool m_isShowingResult = false;
    // What the window was before Quick Search widened it to show the field, and the width it gave it, until
    // the next search.
    std::optional<QRect> m_frameBeforeSearch;
    int m_widenedWidth = 0;
};
