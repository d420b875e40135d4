#pragma once

#include "wordapi/Word.h"

// The bookmarks over a range, hidden ones too, to be set again where its text has been made anew.
class SavedBookmarks {
public:
    // Those that reach beyond `within` are left out.
    SavedBookmarks(const Word::RangePtr& range, const Word::RangePtr& within);

    void RestoreBookmarks(const Word::RangePtr& range) const;

private:
    struct Bookmark {
        std::wstring name;
        int start, end; // From the range's start.
    };

    std::vector<Bookmark> m_bookmarks;
};

// Those that lie in the range, hidden ones too.
void DeleteBookmarks(const Word::RangePtr& range);
