#pragma once

#include "desktop/search/SearchChoice.h"
#include "foundation/files/CPath.h"
#include "foundation/search/SearchSpec.h"

class QWidget;

// The fixed vocabulary of library searches, and the searches that the user keeps.
class CGlobalSearchSettings {
public:
    static constexpr int kMinTerms = 1;
    static constexpr int kMaxTerms = 10;

    enum class RowType { Text, Date, Rating };

    static SearchChoices<Field> GetFieldLists();
    // The titles are also the comparisons' words in a query.
    static SearchChoices<SearchOp> GetSearchOperations(Field field);
    static SearchChoices<SearchOp> GetBooleanOperations();
    static RowType GetRowType(Field field);
    // Whether there is anything to search for.
    static bool ValidateSearchSpec(const SearchSpec& spec);

    // The user's default search, or else Author, Year and Title. Either way without values.
    static void LoadDefaults(SearchSpec& spec);

    // These tell the user when they fail, in an alert on `parent`.
    static void SaveDefaults(const SearchSpec& spec, QWidget* parent);
    // Both ask for the file. Unless the answer is true, `spec` is as it was.
    static void SaveSearchCriteria(const SearchSpec& spec, QWidget* parent);
    static bool LoadSearchCriteria(SearchSpec& spec, QWidget* parent);

    static CPath DefaultSearchFile();
};
