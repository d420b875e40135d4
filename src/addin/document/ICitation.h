#pragma once

#include "citation/Citation.h"
#include "wordapi/Word.h"

#include <functional>
#include <optional>

namespace WT {

inline constexpr int kMaxCitationsInGroup = 250;

// One citation field: its result is what the reader sees, its code holds a group of citations with their
// records. A field is always the same object, so two can be compared.
class ICitation : public Orvane::IBase {
public:
    // Never empty: damaged data reads as one warning citation. Valid until the field changes.
    virtual const std::vector<Citation>& GetData() = 0;
    // What isn't given stays as it is.
    virtual void Update(const std::optional<CStyledString>& text,
                        std::optional<std::vector<Citation>> citations) = 0;

    virtual Word::FieldPtr GetField() = 0;
    // The whole field, or the hyperlink that encloses it.
    virtual Word::RangePtr GetRange() = 0;
    // Those around and inside it. Their text stays.
    virtual void ClearHyperlinks() = 0;
    // Runs a change of the links in its result, which leaves the citations as they were read.
    virtual void ChangeLinks(const std::function<void()>& change) = 0;

    virtual void Select() = 0;
    virtual void Delete() = 0;
    // Leaves ordinary text: the one given, else the result.
    virtual void Unlink(const std::optional<std::wstring>& text = {}) = 0;
};

using CitationPtr = CBasePtr<ICitation>;

} // namespace WT
