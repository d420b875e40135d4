#pragma once

#include "desktop/search/SearchChoice.h"
#include "foundation/search/SearchSpec.h"

#include <QObject>

// What the search rows search: the library, or an online database. It says what they offer, and runs them.
class ISearchSource : public QObject {
    Q_OBJECT

public:
    enum class Activity { Idle, Running, Paused };

    using QObject::QObject;

    virtual std::wstring GetSearchTitle() const = 0;
    virtual SearchChoices<SearchScope> GetSearchOptionList() const = 0;
    virtual SearchChoices<Field> GetFieldLists(SearchScope scope) const = 0;
    virtual SearchChoices<SearchOp> GetSearchOperations(SearchScope scope, Field field) const = 0;
    // Whether the library's engine does the searching. Only then do Match Case and Match Words apply, and can
    // the search become a smart group.
    virtual bool SearchesLocally(SearchScope scope) const = 0;

    // Fits a search to this source: one that comes from another source or a file, or has a new scope.
    virtual void ConvertSearchSpec(SearchSpec& spec) = 0;
    // Shows the result, or tells the user why there is none.
    virtual void Search(const SearchSpec& spec) = 0;

    // For a source whose searches go on after Search has returned.
    virtual Activity activity() const { return Activity::Idle; }
    virtual void Pause(bool) {}
    virtual void Cancel() {}

signals:
    void activityChanged();
};

inline SearchScope ScopeOf(const SearchSpec& spec)
{
    return SearchScope{spec.mode};
}

inline void SetScope(SearchSpec& spec, SearchScope scope)
{
    spec.mode = static_cast<std::int32_t>(scope);
}
