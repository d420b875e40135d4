/*
 * Declares the citation that is backed by a Word field. Reading goes through a cache checked
 * against the field's revision, and Update writes text, data or both, leaving alone what isn't
 * given.
 */
#pragma once

#include "addin/document/ICitation.h"

// Parses its field only when that has changed behind its back.
class WTFormattedCitation final : public CBaseObject<WT::ICitation> {
public:
    explicit WTFormattedCitation(Word::FieldPtr field) : m_field(std::move(field)) {}

    const std::vector<WT::Citation>& GetData() override;
    void Update(const std::optional<CStyledString>& text,
                std::optional<std::vector<WT::Citation>> citations) override;

    Word::FieldPtr GetField() override { return m_field; }
    Word::RangePtr GetRange() override;
    void ClearHyperlinks() override;
    void ChangeLinks(const std::function<void()>& change) override;

    void Select() override { m_field->Select(); }
    void Delete() override;
    void Unlink(const std::optional<std::wstring>& text) override;

private:
    // False until keep has run once, since an empty revision equals none.
    bool isDataCurrent() const { return m_revision == m_field->Revision(); }
    void keep(std::vector<WT::Citation> citations);
    // Changes the visible text alone and leaves the recorded revision to its callers.
    void setResult(const CStyledString& text);

    Word::FieldPtr m_field;
    std::vector<WT::Citation> m_citations;
    std::optional<std::uint64_t> m_revision; // The field's, when it held them.
};
