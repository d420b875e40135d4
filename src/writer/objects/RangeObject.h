/*
 * Presents a span of one story as a Word range: the extent holds story and position, and the short
 * methods here read or set it directly. Deleting and inserting a paragraph are forms of SetText(),
 * which replaces the whole range by way of replace(). Beside the extent, a range carries the field
 * whose result it may be, which matters when its content is replaced, and the choice of how its
 * text is read.
 */
#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

class RangeObject : public CBaseObject<Word::Range> {
public:
    // `resultOf` is the field whose result this is: it may have to be given one before text can go there.
    explicit RangeObject(const Extent& extent, std::shared_ptr<Field> resultOf = nullptr)
        : m_extent(extent), m_resultOf(std::move(resultOf))
    {
    }

    const Extent& extent() const { return m_extent; }
    // Runs a function that puts something in the place of a span of the story, and answers where that is.
    Span replace(const std::function<Span(Story&, Span)>& replacement);

    int Start() override { return m_extent.span().start; }
    int End() override { return m_extent.span().end; }
    void SetRange(int start, int end) override { m_extent.set({start, end}); }
    // The duplicate has its own extent and keeps the link to the field, so text can be put there
    // too. Its choice about field codes starts at false again.
    Word::RangePtr Duplicate() override { return new RangeObject(m_extent, m_resultOf); }
    void Collapse(Word::CollapseDirection direction) override;
    bool InRange(const Word::RangePtr& outer) override;
    void Select() override;
    Word::StoryType StoryType() override { return m_extent.story().type(); }
    Word::RangePtr NextStoryRange() override;
    void WholeStory() override { SetRange(0, m_extent.story().length()); }
    int MoveStart(Word::Unit unit, int count) override;
    int MoveEnd(Word::Unit unit, int count) override;
    int Expand(Word::Unit unit) override;
    int StartOf(Word::Unit unit) override;
    Word::RangePtr Next(Word::Unit unit) override;
    bool Information(Word::Information item) override;
    Word::RangePtr CellRange() override;
    Word::RangePtr Anchor() override;

    std::wstring Text() override;
    void SetIncludeFieldCodes(bool include) override { m_includesFieldCodes = include; }
    void SetText(std::wstring_view text) override;
    void SetFormattedText(const Word::RangePtr& source) override;
    // Takes the place of whatever the range covers, and the range then covers the new paragraph
    // mark.
    void InsertParagraph() override { SetText(L"\r"); }
    void InsertBefore(std::wstring_view text) override;
    void InsertAfter(std::wstring_view text) override;
    void InsertCaption(Word::CaptionLabel label) override;
    // On an empty range this does nothing, as SetText() skips that case.
    void Delete() override { SetText({}); }

    Word::FontPtr Font() override;
    void SetFont(const Word::FontPtr& font) override;
    Word::ParagraphFormatPtr ParagraphFormat() override;
    Word::StylePtr Style() override;
    void SetStyle(const Word::StylePtr& style) override;
    bool NoProofing() override;
    void SetNoProofing(bool on) override;

    Word::FindPtr Find() override;
    Word::FieldsPtr Fields() override;
    Word::InlineShapesPtr InlineShapes() override;
    Word::ParagraphsPtr Paragraphs() override;
    Word::SectionsPtr Sections() override;
    Word::BookmarksPtr Bookmarks() override;
    Word::HyperlinksPtr Hyperlinks() override;

private:
    Extent m_extent;
    // Null for a range that was not made as a field's result. Shared ownership keeps the field
    // object alive even after the field has left the story, hence the isPresent() test in
    // replace().
    std::shared_ptr<Field> m_resultOf;
    // Affects only what Text() answers: raw text when true, the text as shown when false.
    bool m_includesFieldCodes = false;
};

} // namespace Writer
