#pragma once

#include "services/IBase.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The word processor's object model, as an add-in sees it. Main thread only. Collections count from 1,
// positions from 0 and in code points, lengths are in points. Whatever fails throws a Word::Error.
namespace Word {

enum class ErrorCode : std::uint32_t {
    NullPointer = 0x80004003,
    Failed = 0x80004005,
    InvalidArgument = 0x80070057,
    NotEditable = 0x800A11FD,   // The document is read-only or protected.
    ObjectDeleted = 0x800A16C1, // Or its document has been closed.
    NoSuchMember = 0x800A1735,  // Of a collection.
};

class Error : public std::exception {
public:
    // The description is UTF-8, and fit to be shown to the user.
    Error(ErrorCode code, std::string description) : m_code(code), m_description(std::move(description)) {}

    ErrorCode code() const { return m_code; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    ErrorCode m_code;
    std::string m_description;
};

// Owns an object of the model. A call through a null one throws.
template <class T>
class Ptr : public CBasePtr<T> {
public:
    using CBasePtr<T>::CBasePtr;
    Ptr(const CBasePtr<T>& other) : CBasePtr<T>(other) {}

    T* operator->() const
    {
        if (!this->get())
            throw Error(ErrorCode::NullPointer, "An object of the word processor is missing.");
        return this->get();
    }
};

// A collection follows the document as it changes.
template <class T>
class Collection : public Orvane::IBase {
public:
    virtual int Count() = 0;
    virtual Ptr<T> Item(int index) = 0;

    Ptr<T> First() { return Item(1); }
    Ptr<T> Last() { return Item(Count()); }
    // The members as they are now, for a loop that may change the document.
    std::vector<Ptr<T>> Items()
    {
        std::vector<Ptr<T>> items;
        for (int index = 1, count = Count(); index <= count; ++index)
            items.push_back(Item(index));
        return items;
    }
};

using ApplicationPtr = Ptr<class Application>;
using BookmarkPtr = Ptr<class Bookmark>;
using BookmarksPtr = Ptr<class Bookmarks>;
using DocumentPtr = Ptr<class Document>;
using DocumentsPtr = Ptr<class Documents>;
using FieldPtr = Ptr<class Field>;
using FieldsPtr = Ptr<class Fields>;
using FindPtr = Ptr<class Find>;
using FontPtr = Ptr<class Font>;
using HyperlinkPtr = Ptr<class Hyperlink>;
using HyperlinksPtr = Ptr<class Hyperlinks>;
using InlineShapePtr = Ptr<class InlineShape>;
using InlineShapesPtr = Ptr<class InlineShapes>;
using KeyBindingPtr = Ptr<class KeyBinding>;
using KeyBindingsPtr = Ptr<class KeyBindings>;
using NotePtr = Ptr<class Note>;
using ParagraphPtr = Ptr<class Paragraph>;
using ParagraphFormatPtr = Ptr<class ParagraphFormat>;
using ParagraphsPtr = Ptr<class Paragraphs>;
using RangePtr = Ptr<class Range>;
using SectionPtr = Ptr<class Section>;
using SelectionPtr = Ptr<class Selection>;
using StoryRangesPtr = Ptr<class StoryRanges>;
using StylePtr = Ptr<class Style>;
using StylesPtr = Ptr<class Styles>;
using TableOfFiguresPtr = Ptr<class TableOfFigures>;
using TablesOfFiguresPtr = Ptr<class TablesOfFigures>;
using TemplatePtr = Ptr<class Template>;
using VariablePtr = Ptr<class Variable>;
using VariablesPtr = Ptr<class Variables>;
using ViewPtr = Ptr<class View>;
using WindowPtr = Ptr<class Window>;
using NotesPtr = Ptr<Collection<Note>>;
using SectionsPtr = Ptr<Collection<Section>>;

} // namespace Word
