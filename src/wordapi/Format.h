#pragma once

#include "wordapi/Constants.h"
#include "wordapi/Object.h"

#include <string_view>

namespace Word {

// The font of a range or a style: reading gives what its first character shows, styles included, and
// setting changes the document.
class Font : public Orvane::IBase {
public:
    // The present values, in a font that belongs to nothing.
    virtual FontPtr Duplicate() = 0;
    // Takes away manual formatting.
    virtual void Reset() = 0;

    virtual std::wstring Name() = 0;
    virtual void SetName(std::wstring_view name) = 0;
    virtual float Size() = 0;
    virtual void SetSize(float points) = 0;
    virtual bool Bold() = 0;
    virtual void SetBold(bool on) = 0;
    virtual bool Italic() = 0;
    virtual void SetItalic(bool on) = 0;
    virtual bool Underline() = 0;
    virtual void SetUnderline(bool on) = 0;
    virtual bool SmallCaps() = 0;
    virtual void SetSmallCaps(bool on) = 0;
    virtual bool Superscript() = 0;
    virtual void SetSuperscript(bool on) = 0;
    virtual bool Subscript() = 0;
    virtual void SetSubscript(bool on) = 0;
    virtual bool Hidden() = 0;
    virtual void SetHidden(bool on) = 0;
};

// Of a range's paragraphs or of a style. Reading gives the first paragraph's values, styles included.
class ParagraphFormat : public Orvane::IBase {
public:
    virtual void Reset() = 0;

    virtual Word::Alignment Alignment() = 0;
    virtual void SetAlignment(Word::Alignment alignment) = 0;
    virtual float LeftIndent() = 0;
    virtual void SetLeftIndent(float points) = 0;
    // Counted from the left indent; negative for a hanging one.
    virtual float FirstLineIndent() = 0;
    virtual void SetFirstLineIndent(float points) = 0;
    // LinesToPoints(1) is single spacing, whatever the font's size.
    virtual float LineSpacing() = 0;
    virtual void SetLineSpacing(float points) = 0;
    virtual float SpaceBefore() = 0;
    virtual void SetSpaceBefore(float points) = 0;
    virtual float SpaceAfter() = 0;
    virtual void SetSpaceAfter(float points) = 0;
    virtual bool PageBreakBefore() = 0;
    virtual void SetPageBreakBefore(bool on) = 0;
};

// A style takes from its base style whatever it doesn't set itself: borders, languages and lists too.
class Style : public Orvane::IBase {
public:
    virtual std::wstring NameLocal() = 0;
    virtual StyleType Type() = 0;
    // Null when it has none.
    virtual StylePtr BaseStyle() = 0;
    virtual void SetBaseStyle(const StylePtr& base) = 0;
    virtual FontPtr Font() = 0;
    virtual void SetFont(const FontPtr& font) = 0;
    virtual ParagraphFormatPtr ParagraphFormat() = 0;
    virtual void SetParagraphFormat(const ParagraphFormatPtr& format) = 0;

    // Kept in the file for other word processors.
    virtual bool AutomaticallyUpdate() = 0;
    virtual void SetAutomaticallyUpdate(bool on) = 0;
    virtual bool Hidden() = 0;
    virtual void SetHidden(bool hidden) = 0;
};

class Styles : public Collection<Style> {
public:
    using Collection::Item;
    // Names are compared without regard to case.
    virtual StylePtr Item(std::wstring_view name) = 0;
    virtual bool Exists(std::wstring_view name) = 0;
    // Made when the document doesn't have it yet.
    virtual StylePtr Item(BuiltinStyle style) = 0;
    virtual StylePtr Add(std::wstring_view name, StyleType type = StyleType::Paragraph) = 0;
};

} // namespace Word
