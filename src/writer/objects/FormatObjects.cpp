/*
 * Gives out the font and paragraph format objects of ranges and styles, and copies one such
 * object's look onto another. A setter wraps its value in a format with just that member set and
 * hands it to a holder; a getter asks the holder for a complete format and picks one member. The
 * holder decides where the format lives: in a range's text, in a style's definition, or in a
 * detached font that belongs to no document. Range and style holders read the document anew on
 * each call and change it within a step from edit(), which throws when the document can't be
 * edited.
 */
#include "writer/objects/FormatObjects.h"

#include "writer/model/Editing.h"

namespace Writer {

namespace {

constexpr float kSmallestFont = 1;
constexpr float kLargestFont = 1638;

// Whatever has a font or a paragraph format.
template <class Format>
class Holder {
public:
    virtual ~Holder() = default;
    // With every member set.
    virtual Format shown() const = 0;
    // A member left unset in the wanted format means no wish about it. The setters depend on this,
    // since they pass formats with a single member set.
    virtual void impose(const Format& wanted) = 0;
    virtual void reset() = 0;
};

// It holds the range object, not a copy of its extent, so each call works on the span the range
// has at that moment.
template <class Format>
class RangeHolder : public Holder<Format> {
public:
    explicit RangeHolder(CBasePtr<RangeObject> range) : m_range(std::move(range)) {}

    Format shown() const override;
    void impose(const Format& wanted) override
    {
        // The step must live until the change below is done, as only what happens during its life
        // is undone with it.
        const UndoStack::Step step = extent().document().edit();
        ImposeFormat(extent().story(), extent().span(), wanted);
    }
    void reset() override;

private:
    const Extent& extent() const { return m_range->extent(); }

    CBasePtr<RangeObject> m_range;
};

template <>
CharacterFormat RangeHolder<CharacterFormat>::shown() const
{
    return ShownFormat(extent().story(), extent().span());
}

template <>
ParagraphFormat RangeHolder<ParagraphFormat>::shown() const
{
    const Story& story = extent().story();
    // Only the paragraph at the start of the span counts: for a range over a centred and then a
    // left-aligned paragraph the answer is centred. The format stored with the paragraph's mark
    // may leave members unset, and resolving it through the styles fills them in.
    return story.document().styles().resolve(*story.markAt(extent().span().start)->item.paragraph);
}

template <>
void RangeHolder<CharacterFormat>::reset()
{
    const UndoStack::Step step = extent().document().edit();
    // Clears the whole character format, so settings the font object has no member for, such as
    // the colour, go too.
    ChangeCharacters(extent().story(), extent().span(),
                     [](CharacterFormat& format, const ParagraphFormat&) { format = {}; });
}

template <>
void RangeHolder<ParagraphFormat>::reset()
{
    const UndoStack::Step step = extent().document().edit();
    // The style is carried over, or the paragraph would lose it together with its direct settings.
    // List and list level aren't carried over, so a reset also takes the paragraph out of its
    // list.
    ChangeParagraphs(extent().story(), extent().span(),
                     [](ParagraphFormat& format) { format = {.style = format.style}; });
}

// The member pointer picks the character or the paragraph part of a style, so one class serves
// both kinds of format.
template <class Format, Format Style::* kPart>
class StyleHolder : public Holder<Format> {
public:
    StyleHolder(OpenDocumentPtr document, const Style& style)
        : m_document(std::move(document)), m_style(style)
    {
    }

    Format shown() const override
    {
        // The order matters: the style's own members go on top of the inherited ones. With 11
        // points inherited and 14 set in the style itself, this shows 14, while a bold the style
        // doesn't set comes from what it inherits.
        Format format = inherited();
        format.overlay(m_style.*kPart);
        return format;
    }
    void impose(const Format& wanted) override
    {
        // Starts from the style's own members and not from shown(), which would write everything
        // inherited into the style and cut it off from later changes to the style it is based on.
        Format format = m_style.*kPart;
        format.impose(wanted, inherited());
        store(std::move(format));
    }
    void reset() override { store({}); }

private:
    Format inherited() const { return m_document->content().styles().inheritedBy(m_style).*kPart; }
    void store(Format format)
    {
        const UndoStack::Step step = m_document->edit();
        // The style is const here, so a copy is altered and handed over whole; its name, its base
        // and its other part stay as they were.
        Style definition = m_style;
        definition.*kPart = std::move(format);
        m_document->content().changeStyle(m_style, std::move(definition));
    }

    OpenDocumentPtr m_document;
    // Only a reference: the style has to stay in the document's style sheet for as long as this
    // holder is used.
    const Style& m_style;
};

// A font on its own: changing it makes no undo step and touches no document. With no styles to
// fall back on, a reset returns to the format it was made with.
class DetachedFont : public Holder<CharacterFormat> {
public:
    // Members are initialised in the order they are declared, so m_original copies the format
    // before m_format moves it away. Swapping the two declarations would break this.
    explicit DetachedFont(CharacterFormat format) : m_original(format), m_format(std::move(format)) {}

    CharacterFormat shown() const override { return m_format; }
    void impose(const CharacterFormat& wanted) override { m_format.overlay(wanted); }
    void reset() override { m_format = m_original; }

private:
    CharacterFormat m_original;
    CharacterFormat m_format;
};

class FontObject : public CBaseObject<Word::Font> {
public:
    explicit FontObject(std::unique_ptr<Holder<CharacterFormat>> holder) : m_holder(std::move(holder)) {}

    // Only what a font has members for: a colour, say, stays as it is.
    void copyFrom(const FontObject& other)
    {
        // This is the complete format, so the target also takes on what the other font merely
        // inherits.
        CharacterFormat wanted = other.m_holder->shown();
        wanted.struck = wanted.noProofing = std::nullopt;
        wanted.colour = std::nullopt;
        m_holder->impose(wanted);
    }

    Word::FontPtr Duplicate() override
    {
        return new FontObject(std::make_unique<DetachedFont>(m_holder->shown()));
    }
    void Reset() override { m_holder->reset(); }
    // Dereferencing without a check relies on shown() having every member set; the other getters
    // do the same.
    std::wstring Name() override { return *m_holder->shown().font; }
    void SetName(std::wstring_view name) override
    {
        if (!name.empty())
            m_holder->impose({.font = std::wstring(name)});
    }
    float Size() override { return *m_holder->shown().size; }
    void SetSize(float points) override
    {
        // Sizes out of range are brought to the nearest limit and not refused: 0.5 becomes 1 and
        // 2000 becomes 1638.
        m_holder->impose({.size = std::clamp(points, kSmallestFont, kLargestFont)});
    }
    bool Bold() override { return *m_holder->shown().bold; }
    void SetBold(bool on) override { m_holder->impose({.bold = on}); }
    bool Italic() override { return *m_holder->shown().italic; }
    void SetItalic(bool on) override { m_holder->impose({.italic = on}); }
    bool Underline() override { return *m_holder->shown().underline; }
    void SetUnderline(bool on) override { m_holder->impose({.underline = on}); }
    bool SmallCaps() override { return *m_holder->shown().smallCaps; }
    void SetSmallCaps(bool on) override { m_holder->impose({.smallCaps = on}); }
    bool Hidden() override { return *m_holder->shown().hidden; }
    void SetHidden(bool on) override { m_holder->impose({.hidden = on}); }
    bool Superscript() override { return m_holder->shown().script == Script::Superscript; }
    void SetSuperscript(bool on) override { setScript(Script::Superscript, on); }
    bool Subscript() override { return m_holder->shown().script == Script::Subscript; }
    void SetSubscript(bool on) override { setScript(Script::Subscript, on); }

private:
    // Superscript and subscript share one member, so switching one on replaces the other.
    // Switching one off counts only if it is the one in force: SetSubscript(false) on superscript
    // text changes nothing.
    void setScript(Script script, bool on)
    {
        if (on || m_holder->shown().script == script)
            m_holder->impose({.script = on ? script : Script::Baseline});
    }

    std::unique_ptr<Holder<CharacterFormat>> m_holder;
};

// Inside this class the plain name ParagraphFormat would find the interface it derives from, hence
// the Writer:: in front of the model's type.
class ParagraphFormatObject : public CBaseObject<Word::ParagraphFormat> {
public:
    explicit ParagraphFormatObject(std::unique_ptr<Holder<Writer::ParagraphFormat>> holder)
        : m_holder(std::move(holder))
    {
    }

    void copyFrom(const ParagraphFormatObject& other)
    {
        Writer::ParagraphFormat wanted = other.m_holder->shown();
        // The target keeps its own list and level; copying a format neither adds it to a list nor
        // takes it out of one.
        wanted.list = wanted.listLevel = std::nullopt;
        m_holder->impose(wanted);
    }

    void Reset() override { m_holder->reset(); }
    Word::Alignment Alignment() override { return *m_holder->shown().alignment; }
    void SetAlignment(Word::Alignment alignment) override { m_holder->impose({.alignment = alignment}); }
    float LeftIndent() override { return *m_holder->shown().leftIndent; }
    void SetLeftIndent(float points) override { m_holder->impose({.leftIndent = points}); }
    float FirstLineIndent() override { return *m_holder->shown().firstLineIndent; }
    void SetFirstLineIndent(float points) override { m_holder->impose({.firstLineIndent = points}); }
    float SpaceBefore() override { return *m_holder->shown().spaceBefore; }
    void SetSpaceBefore(float points) override { m_holder->impose({.spaceBefore = points}); }
    float SpaceAfter() override { return *m_holder->shown().spaceAfter; }
    void SetSpaceAfter(float points) override { m_holder->impose({.spaceAfter = points}); }
    float LineSpacing() override { return m_holder->shown().lineSpacing->points; }
    void SetLineSpacing(float points) override
    {
        // Qualified because the getter LineSpacing hides the type of that name here.
        m_holder->impose({.lineSpacing = Writer::LineSpacing{points}});
    }
    bool PageBreakBefore() override { return *m_holder->shown().pageBreakBefore; }
    void SetPageBreakBefore(bool on) override { m_holder->impose({.pageBreakBefore = on}); }

private:
    std::unique_ptr<Holder<Writer::ParagraphFormat>> m_holder;
};

} // namespace

Word::FontPtr MakeFont(CBasePtr<RangeObject> range)
{
    return new FontObject(std::make_unique<RangeHolder<CharacterFormat>>(std::move(range)));
}

Word::FontPtr MakeFont(OpenDocumentPtr document, const Style& style)
{
    return new FontObject(
        std::make_unique<StyleHolder<CharacterFormat, &Style::character>>(std::move(document), style));
}

Word::ParagraphFormatPtr MakeParagraphFormat(CBasePtr<RangeObject> range)
{
    return new ParagraphFormatObject(std::make_unique<RangeHolder<ParagraphFormat>>(std::move(range)));
}

Word::ParagraphFormatPtr MakeParagraphFormat(OpenDocumentPtr document, const Style& style)
{
    return new ParagraphFormatObject(
        std::make_unique<StyleHolder<ParagraphFormat, &Style::paragraph>>(std::move(document), style));
}

void CopyFont(const Word::FontPtr& from, const Word::FontPtr& to)
{
    // Both must be fonts made here, since the copy goes through their holders and not through the
    // interface.
    OwnObject<FontObject>(to).copyFrom(OwnObject<FontObject>(from));
}

void CopyParagraphFormat(const Word::ParagraphFormatPtr& from, const Word::ParagraphFormatPtr& to)
{
    OwnObject<ParagraphFormatObject>(to).copyFrom(OwnObject<ParagraphFormatObject>(from));
}

} // namespace Writer
