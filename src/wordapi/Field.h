#pragma once

#include "wordapi/Constants.h"
#include "wordapi/Object.h"

#include <string_view>

namespace Word {

// kFieldBegin, the code, kFieldSeparator, the result, kFieldEnd. Fields nest in codes and in results. One
// field is always the same object, so two pointers can be compared; it is valid again after an undo.
class Field : public Orvane::IBase {
public:
    // Follows the first word of the code.
    virtual FieldType Type() = 0;
    virtual FieldKind Kind() = 0;
    // Its place among the fields of its story.
    virtual int Index() = 0;
    // In its story, nested fields included; null at either end.
    virtual FieldPtr Next() = 0;
    virtual FieldPtr Previous() = 0;
    // Changes whenever anything in the field does, so what was read from it can be kept until then.
    virtual std::uint64_t Revision() = 0;

    // New ranges each time. Text inserted at their ends is inside the field.
    virtual RangePtr Code() = 0;
    virtual RangePtr Result() = 0;
    // Bytes that the field keeps for the add-in; empty when there are none.
    virtual std::string Data() = 0;
    virtual void SetData(std::string_view bytes) = 0;
    virtual bool Locked() = 0;
    virtual void SetLocked(bool locked) = 0;

    // Computes the result of a QUOTE, SEQ or REF field, unless it is locked. Others stay as they are.
    virtual void Update() = 0;
    virtual void Select() = 0;
    virtual void Delete() = 0;
    // Leaves the result as ordinary text.
    virtual void Unlink() = 0;
};

class Fields : public Collection<Field> {
public:
    // Puts a field in the place of `range`. Its code is the type's keyword between blanks, then `text` and
    // a blank if there is any: a bare ADDIN field has the code " ADDIN " and no result. Within double quotes
    // in a code, a backslash goes in front of a quote or a backslash.
    virtual FieldPtr Add(const RangePtr& range, FieldType type, std::wstring_view text = {}) = 0;
};

// A HYPERLINK field.
class Hyperlink : public Orvane::IBase {
public:
    // The whole field, with its field characters.
    virtual RangePtr Range() = 0;
    // Keeps the text.
    virtual void Delete() = 0;
};

class Hyperlinks : public Collection<Hyperlink> {
public:
    virtual HyperlinkPtr Add(const RangePtr& anchor, std::wstring_view address) = 0;
};

// A picture or a linked object in the text.
class InlineShape : public Orvane::IBase {
public:
    // One character for a picture; the whole LINK field for a linked object.
    virtual RangePtr Range() = 0;
    // Null for a picture.
    virtual FieldPtr Field() = 0;
};

// Both Add functions insert at the start of the collection's range.
class InlineShapes : public Collection<InlineShape> {
public:
    // The picture is saved with the document. A file that can't be drawn here becomes a linked object.
    virtual InlineShapePtr AddPicture(std::wstring_view path) = 0;
    // A LINK field that shows the file's name. The file is never opened.
    virtual InlineShapePtr AddOLEObject(std::wstring_view path) = 0;
};

class TableOfFigures : public Orvane::IBase {
public:
    // One that shows page numbers stays as it is.
    virtual void Update() = 0;
};

class TablesOfFigures : public Collection<TableOfFigures> {
public:
    // Lists the captions labelled "Figure", without page numbers.
    virtual TableOfFiguresPtr Add(const RangePtr& range) = 0;
};

} // namespace Word
