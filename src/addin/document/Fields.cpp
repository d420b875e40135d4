/*
 * Recognizes, makes and removes fields, and makes ranges from a field or from another range. An
 * add-in field is known by the tag at the start of its code. MakeFieldRange gives a field's full
 * extent, on which RemoveField and GetEnclosingHyperlink build. RangeAt works on a duplicate, so
 * StartOf and EndOf leave the caller's range where it was.
 */
#include "addin/document/Fields.h"

#include "foundation/text/TextPieces.h"

bool HasTag(const Word::FieldPtr& field, std::wstring_view tag)
{
    const Word::RangePtr code = field->Code();
    const int tagEnd = code->Start() + static_cast<int>(tag.size());
    if (tagEnd > code->End())
        return false;
    code->SetEnd(tagEnd);
    return code->Text() == tag;
}

bool IsPlaceholderField(const Word::FieldPtr& field, std::wstring_view prompt)
{
    return field->Type() == Word::FieldType::MacroButton &&
           field->Code()->Text().find(prompt) != std::wstring::npos;
}

Word::RangePtr RemoveField(const Word::FieldPtr& field)
{
    const Word::RangePtr place = StartOf(MakeFieldRange(field));
    // Noted as a number before the field goes, so the place doesn't depend on how the deletion
    // moves the range.
    const int position = place->Start();
    field->Delete();
    return RangeAt(place, position, position);
}

Word::FieldPtr AddAddinField(const Word::RangePtr& range, std::wstring_view code)
{
    constexpr std::wstring_view kKeyword = L" ADDIN ";
    // The field type brings the keyword, so only what follows it is passed: " ADDIN QM.REFLIST "
    // gives QM.REFLIST. The code must begin with the keyword, whose length is cut off unchecked.
    const Word::FieldPtr field =
        range->Fields()->Add(range, Word::FieldType::Addin, Common::Trim(code.substr(kKeyword.size())));
    if (!code.ends_with(L' '))
        field->Code()->SetText(code);
    return field;
}

std::wstring QuoteArgument(std::wstring_view text)
{
    std::wstring quoted = L"\"";
    for (const wchar_t character : text) {
        if (character == L'"' || character == L'\\')
            quoted += L'\\';
        // A tab or line break becomes a space.
        quoted += character < L' ' ? L' ' : character;
    }
    return quoted + L'"';
}

Word::RangePtr MakeFieldRange(const Word::FieldPtr& field)
{
    const Word::RangePtr range = field->Code();
    const int end = field->Kind() == Word::FieldKind::Warm ? field->Result()->End() : range->End();
    // One more at either end takes in the field characters: code from 11 to 20 with a result from
    // 21 to 30 gives 10 to 31.
    range->SetRange(range->Start() - 1, end + 1);
    return range;
}

Word::FieldPtr GetEnclosingHyperlink(const Word::FieldPtr& field)
{
    // One around the whole field begins right in front of it.
    const Word::FieldPtr around = field->Previous();
    if (!around || around->Type() != Word::FieldType::Hyperlink ||
        !MakeFieldRange(field)->InRange(around->Result()))
        return nullptr;
    // The quote mark lets the prefix match only at the beginning of an argument.
    const std::wstring code = around->Code()->Text();
    return code.find(L'"' + std::wstring(kRefListBookmarkPrefix)) != std::wstring::npos ? around : nullptr;
}

Word::FontPtr GetFirstFont(const Word::RangePtr& range)
{
    return range->Font()->Duplicate();
}

Word::RangePtr RangeAt(const Word::RangePtr& story, int start, int end)
{
    const Word::RangePtr range = story->Duplicate();
    range->SetRange(start, end);
    return range;
}

Word::RangePtr StartOf(const Word::RangePtr& range)
{
    return RangeAt(range, range->Start(), range->Start());
}

Word::RangePtr EndOf(const Word::RangePtr& range)
{
    return RangeAt(range, range->End(), range->End());
}

Word::RangePtr WholeStoryOf(const Word::RangePtr& range)
{
    const Word::RangePtr story = range->Duplicate();
    story->WholeStory();
    return story;
}
