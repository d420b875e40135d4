#pragma once

#include "engine/format/SortKeys.h"
#include "engine/format/TemplatePrinter.h"
#include "foundation/text/Collator.h"

namespace Engine {

// Gives each work bytes that compare as the works do in the order of these keys.
class SortKeyMaker {
public:
    SortKeyMaker(const Orvane::SortFieldsRec& keys, bool editedLast, const TemplatePrinter& printer);

    std::string keyOf(const Work& work) const;

private:
    std::wstring textOf(const Work& work, Field field) const;
    std::wstring titleText(const CStyledString& title) const;
    std::wstring namesText(std::span<const PersonName> names) const;

    const Orvane::SortFieldsRec& m_keys;
    bool m_editedLast;
    const TemplatePrinter& m_printer;
    Collator m_collator;
};

// The works in the order of their keys, one for each work; those that the keys don't tell apart stay as they
// are. It takes the keys.
std::vector<Work*> SortedByKeys(std::span<Work* const> works, SortKeys& keys);

// The works in the order of the keys; those that the keys don't tell apart stay as they are. With
// `editedLast`, edited books follow the works that the same people wrote. With `kept`, each work's key is the
// one kept for its record.
std::vector<Work*> SortedByKeys(std::span<Work* const> works, const Orvane::SortFieldsRec& keys,
                                bool editedLast, const TemplatePrinter& printer,
                                const KeptSortKey& kept = {});

} // namespace Engine
