#pragma once

#include "services/ITermList.h"

namespace Quillmark {

// Finds the terms in the text of one field as it is typed, and completes them from the field's term list.
// Matching is by prefix, without regard to case. Positions count code points. Nothing is kept between calls,
// and none takes longer for a long list.
class IAutoCompleteParser : public Orvane::IBase {
public:
    static constexpr int kNoCaret = -1;

    // A term in the text, less the white space around it.
    struct FieldTerm {
        int start = 0;
        int end = 0;
        bool isNew = false; // It is not in the list and is not being completed: shown in red.

        bool operator==(const FieldTerm&) const = default;
    };

    struct ParseResult {
        std::vector<FieldTerm> terms;
        // The term at whose end the caret stands, white space allowed; what was typed of it reaches from its
        // start to the caret.
        std::optional<int> termAtCaret;
        // The whole term of the list that begins so; empty when there is none.
        std::string completion;
    };

    virtual void AttachTermList(CBasePtr<ITermList> list, Field field) = 0;
    // Null when the field gets no completion.
    virtual CBasePtr<ITermList> GetTermList() const = 0;
    // Whether Return only accepts a completion. In a field of many terms it begins a new line as well.
    virtual bool AcceptOnReturn() const = 0;

    // With kNoCaret it completes nothing.
    virtual Status Parse(std::string_view text, int caret, ParseResult& result) const = 0;
    // Among the terms that begin with `prefix`, the one `steps` after `current` (before it when negative), or
    // the furthest that way. Empty when there is none that way.
    virtual Status StepTerm(std::string_view prefix, std::string_view current, int steps,
                            std::string& term) const = 0;
};

} // namespace Quillmark
