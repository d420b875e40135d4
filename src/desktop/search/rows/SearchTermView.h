#pragma once

#include "desktop/search/CGlobalSearchSettings.h"
#include "desktop/search/rows/CSearchCriteriaRow.h"
#include "desktop/shell/editing/ITermSource.h"

class FieldPlayingTV;
class QDateEdit;
class RatingSearchControlCell;

// The fields and comparisons that search rows offer.
struct SearchVocabulary {
    SearchChoices<Field> fields;
    std::function<SearchChoices<SearchOp>(Field)> comparisonsFor;
};

// One term of a search: a field, a comparison, and a value that is a text, a date or stars as the field asks.
// Its term is always what it shows.
class SearchTermView : public CSearchCriteriaRow, public ITermSource {
    Q_OBJECT

public:
    // The vocabulary must outlive the row. Set the term again when it has changed.
    explicit SearchTermView(const SearchVocabulary& vocabulary);

    SearchTerm getTerm() const;
    // A field that isn't offered is looked for by its name. Failing that it gives way to the first, as does a
    // comparison.
    void setTerm(const SearchTerm& term);

    // Hidden in a row of a date or a rating.
    FieldPlayingTV& textView() const { return *m_text; }

    // The term lists of the row's field insert into its text. The row knows no library: that of its window
    // serves it.
    CBasePtr<OVServices::IDatabase> termDatabase() const override { return nullptr; }
    Field FieldIDForSelectedRow() const override { return m_field->chosen().id; }
    QString getEntireTextField() const override;
    void ReplaceSelectionWithText(const QString& text) override;

private:
    using RowType = CGlobalSearchSettings::RowType;

    Field offeredField(const SearchTerm& term) const;
    void followField(SearchOp comparison, const std::wstring& value);
    std::wstring value() const;
    void setValue(const std::wstring& value);

    const SearchVocabulary& m_vocabulary;
    RowType m_type = RowType::Text;
    ChoicePopup<Field>* m_field;
    ChoicePopup<SearchOp>* m_comparison;
    FieldPlayingTV* m_text;
    QDateEdit* m_date;
    RatingSearchControlCell* m_rating;
};
