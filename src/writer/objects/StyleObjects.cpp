/*
 * Gives access to the styles of a document and lets callers change, add and look them up. A style
 * object keeps the document together with a reference to the style in its sheet, so it reads
 * current values and two objects for one style can be recognised by address. Changes to a style's
 * own settings go through one helper, which hands the sheet a whole new definition under an undo
 * step. StyleBehind() leads back from the interface to the model's style.
 */
#include "writer/objects/StyleObjects.h"

#include "writer/objects/FormatObjects.h"

namespace Writer {

namespace {

class StyleObject : public CBaseObject<Word::Style> {
public:
    StyleObject(OpenDocumentPtr document, const Writer::Style& style)
        : m_document(std::move(document)), m_style(style)
    {
    }

    // Styles belong to one document's sheet, so a style object from another document is refused
    // here before its reference can be used.
    const Writer::Style& styleIn(const OpenDocument& document) const
    {
        if (m_document.get() != &document)
            ThrowInvalidArgument();
        return m_style;
    }

    std::wstring NameLocal() override { return m_style.name; }
    Word::StyleType Type() override { return m_style.type; }
    Word::StylePtr BaseStyle() override
    {
        // The base is stored as an id; if no style has that id, the answer is null.
        const Writer::Style* base = m_document->content().styles().withId(m_style.basedOn);
        return base ? MakeStyle(m_document, *base) : nullptr;
    }
    void SetBaseStyle(const Word::StylePtr& base) override
    {
        // A style cannot be its own base. Comparing addresses is enough, since StyleBehind() has
        // already made sure that both come from the same document.
        if (base && &StyleBehind(base, *m_document) == &m_style)
            ThrowInvalidArgument();
        set(&Writer::Style::basedOn, base ? StyleBehind(base, *m_document).id : std::string());
    }
    Word::FontPtr Font() override { return MakeFont(m_document, m_style); }
    // Copies the settings into this style's own font object; the font passed in stays independent.
    void SetFont(const Word::FontPtr& font) override { CopyFont(font, Font()); }
    Word::ParagraphFormatPtr ParagraphFormat() override { return MakeParagraphFormat(m_document, m_style); }
    void SetParagraphFormat(const Word::ParagraphFormatPtr& format) override
    {
        CopyParagraphFormat(format, ParagraphFormat());
    }
    bool AutomaticallyUpdate() override { return m_style.updatesAutomatically; }
    void SetAutomaticallyUpdate(bool on) override { set(&Writer::Style::updatesAutomatically, on); }
    bool Hidden() override { return m_style.hidden; }
    void SetHidden(bool hidden) override { set(&Writer::Style::hidden, hidden); }

private:
    // Changes one member in a copy of the definition and passes the copy to changeStyle(), as the
    // style itself is const here. Value is deduced from both arguments, so they must agree
    // exactly: for basedOn the value has to be a std::string, not a literal.
    template <class Value>
    void set(Value Writer::Style::* member, Value value)
    {
        const UndoStack::Step step = m_document->edit();
        Writer::Style definition = m_style;
        definition.*member = std::move(value);
        m_document->content().changeStyle(m_style, std::move(definition));
    }

    OpenDocumentPtr m_document;
    // A reference, not a copy: the sheet must keep the style at the same address for as long as
    // this object is in use.
    const Writer::Style& m_style;
};

class StylesObject : public CBaseObject<Word::Styles> {
public:
    explicit StylesObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    int Count() override { return static_cast<int>(styles().all().size()); }
    Word::StylePtr Item(int index) override
    {
        return MakeStyle(m_document, styles().all()[CheckedIndex(index, Count())]);
    }
    Word::StylePtr Item(std::wstring_view name) override
    {
        // Tested first because named() answers a pointer, which is null for an unknown name and is
        // dereferenced below.
        if (!Exists(name))
            ThrowNoSuchMember();
        return MakeStyle(m_document, *styles().named(name));
    }
    bool Exists(std::wstring_view name) override { return styles().named(name); }
    Word::StylePtr Item(Word::BuiltinStyle style) override
    {
        using enum StyleSheet::Standard;
        // Whatever is neither Caption nor Hyperlink gets Normal.
        return MakeStyle(m_document, styles().standard(style == Word::BuiltinStyle::Caption     ? Caption
                                                       : style == Word::BuiltinStyle::Hyperlink ? Hyperlink
                                                                                                : Normal));
    }
    Word::StylePtr Add(std::wstring_view name, Word::StyleType type) override
    {
        // Names have to be unique and not empty. The check comes before the undo step, so a
        // refused name does not open one.
        if (name.empty() || Exists(name))
            ThrowInvalidArgument();
        const UndoStack::Step step = m_document->edit();
        return MakeStyle(m_document, styles().add({.name = std::wstring(name), .type = type}));
    }

private:
    StyleSheet& styles() const { return m_document->content().styles(); }

    OpenDocumentPtr m_document;
};

} // namespace

Word::StylesPtr MakeStyles(OpenDocumentPtr document)
{
    return new StylesObject(std::move(document));
}

Word::StylePtr MakeStyle(OpenDocumentPtr document, const Style& style)
{
    return new StyleObject(std::move(document), style);
}

Word::StylePtr MakeParagraphStyle(const Extent& extent)
{
    StyleSheet& styles = extent.document().content().styles();
    // Paragraph settings are kept with the paragraph's mark, so the style is found by way of the
    // mark for the extent's start. A paragraph without a style of its own counts as Normal.
    const Style* style = styles.styleOf(*extent.story().markAt(extent.span().start)->item.paragraph);
    return MakeStyle(&extent.document(), style ? *style : styles.standard(StyleSheet::Standard::Normal));
}

const Style& StyleBehind(const Word::StylePtr& style, const OpenDocument& document)
{
    return OwnObject<StyleObject>(style).styleIn(document);
}

} // namespace Writer
