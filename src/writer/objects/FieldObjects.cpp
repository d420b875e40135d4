/*
 * Implements fields, hyperlinks and tables of figures as objects over the story's Field entries.
 * New fields of all three sorts are made by addField, and wrappers come from the document's
 * objectOf, on which the hyperlink and table objects are built. The fields collection finds its
 * members by counting positions, while the other two search for theirs and filter by type.
 * FieldObject checks through field() that its field still exists, and its changes run within an
 * undo step.
 */
#include "writer/objects/FieldObjects.h"

#include "writer/model/Captions.h"
#include "writer/model/Fields.h"
#include "writer/objects/RangeObject.h"

namespace Writer {

namespace {

using FieldRef = std::shared_ptr<Field>;

// Puts the field that `add` makes in the place of the range.
Word::FieldPtr addField(const Word::RangePtr& range, const std::function<FieldRef(Story&, Span)>& add)
{
    RangeObject& target = OwnObject<RangeObject>(range);
    FieldRef field;
    // The new field's span goes back to replace, while the field itself is kept for the wrapper
    // below, so replace must have run the function before it returns.
    target.replace([&](Story& story, Span span) {
        field = add(story, span);
        return field->whole();
    });
    return target.extent().document().objectOf(field);
}

class FieldsObject : public CBaseObject<Word::Fields> {
public:
    explicit FieldsObject(const Extent& extent) : m_extent(extent) {}

    int Count() override { return members().count; }
    Word::FieldPtr Item(int index) override
    {
        const Members& members = this->members();
        // With 3 fields before the span and 8 before its end, first is 3 and count is 5; Item(2)
        // then asks the story for field 3 + 1 = 4, counting from 0.
        return m_extent.document().objectOf(
            m_extent.story().field(members.first + CheckedIndex(index, members.count)));
    }
    Word::FieldPtr Add(const Word::RangePtr& range, Word::FieldType type, std::wstring_view text) override
    {
        return addField(range, [&](Story& story, Span span) {
            return AddField(story, span, FieldCode::compose(type, text));
        });
    }

private:
    // A loop over the members asks for them at every step: they are counted again only once the story or the
    // span has changed.
    struct Members {
        // Only compared, never followed. It starts as null, which matches no story, so the first
        // call always counts.
        const Story* story = nullptr;
        std::uint64_t revision = 0;
        Span span;
        int first = 0;
        int count = 0;
    };

    const Members& members()
    {
        const Story& story = m_extent.story();
        const Span span = m_extent.span();
        // The span is compared too, because the extent can be set to another one without a change
        // to the story.
        if (m_members.story != &story || m_members.revision != story.revision() || m_members.span != span) {
            const int first = fieldsBefore(span.start);
            m_members = {&story, story.revision(), span, first, fieldsBefore(span.end) - first};
        }
        return m_members;
    }
    int fieldsBefore(int position) const { return m_extent.story().countsAt(position).fields; }

    Extent m_extent;
    Members m_members;
};

class HyperlinkObject : public CBaseObject<Word::Hyperlink> {
public:
    explicit HyperlinkObject(Word::FieldPtr field) : m_field(std::move(field)) {}

    Word::RangePtr Range() override
    {
        Word::RangePtr range = m_field->Code();
        // Goes one position beyond the code and the result on either side: with code from 11 and a
        // result up to 30, the range is 10 to 31.
        range->SetRange(range->Start() - 1, m_field->Result()->End() + 1);
        return range;
    }
    // FieldObject::Delete would take out the whole field, the result included.
    void Delete() override { m_field->Unlink(); }

private:
    Word::FieldPtr m_field;
};

class HyperlinksObject : public SearchedCollection<Word::Hyperlinks, FieldRef> {
public:
    using SearchedCollection::SearchedCollection;

    Word::HyperlinkPtr Item(int index) override
    {
        return new HyperlinkObject(m_extent.document().objectOf(member(index)));
    }
    Word::HyperlinkPtr Add(const Word::RangePtr& anchor, std::wstring_view address) override
    {
        return new HyperlinkObject(
            addField(anchor, [&](Story& story, Span span) { return AddHyperlink(story, span, address); }));
    }

private:
    std::vector<FieldRef> search() const override
    {
        // A span inside a link doesn't contain the link's beginning, so the fields around its
        // start are looked up separately. They are put before those that begin in the span, in the
        // reverse of the order in which they were found.
        std::vector<FieldRef> fields = FieldsAround(m_extent.story(), m_extent.span().start);
        std::ranges::reverse(fields);
        std::ranges::move(FieldsBeginningIn(m_extent.story(), m_extent.span()), std::back_inserter(fields));
        std::erase_if(fields,
                      [](const FieldRef& field) { return TypeOf(*field) != Word::FieldType::Hyperlink; });
        return fields;
    }
};

class TableOfFiguresObject : public CBaseObject<Word::TableOfFigures> {
public:
    explicit TableOfFiguresObject(Word::FieldPtr field) : m_field(std::move(field)) {}

    void Update() override { m_field->Update(); }

private:
    Word::FieldPtr m_field;
};

class TablesOfFiguresObject : public SearchedCollection<Word::TablesOfFigures, FieldRef> {
public:
    using SearchedCollection::SearchedCollection;

    Word::TableOfFiguresPtr Item(int index) override
    {
        return new TableOfFiguresObject(m_extent.document().objectOf(member(index)));
    }
    Word::TableOfFiguresPtr Add(const Word::RangePtr& range) override
    {
        return new TableOfFiguresObject(addField(range, AddTableOfFigures));
    }

private:
    std::vector<FieldRef> search() const override
    {
        // Unlike with hyperlinks, a table that merely surrounds the start of the span isn't a
        // member.
        std::vector<FieldRef> fields = FieldsBeginningIn(m_extent.story(), m_extent.span());
        std::erase_if(fields, [](const FieldRef& field) { return !IsTableOfFigures(*field); });
        return fields;
    }
};

} // namespace

FieldObject::~FieldObject()
{
    // The document lists the existing wrappers by their field's address, so this one has to take
    // itself out or the entry would outlive it. m_field still holds the field here, so the address
    // can't have passed to another one.
    m_document->m_fieldObjects.erase(m_field.get());
}

Field& FieldObject::field() const
{
    // Methods that need the field go through here, so a wrapper kept after its field has gone
    // throws ObjectDeleted.
    if (!isValid())
        ThrowDeleted();
    return *m_field;
}

Word::FieldType FieldObject::Type()
{
    return TypeOf(field());
}

Word::RangePtr FieldObject::Code()
{
    return new RangeObject({m_document, *field().story, field().code()});
}

Word::RangePtr FieldObject::Result()
{
    return new RangeObject({m_document, *field().story, field().result()}, m_field);
}

std::string FieldObject::Data()
{
    const SharedBytes& data = field().begin->item.data;
    // Missing data reads as an empty string, and SetData stores an empty string as missing data,
    // so the two agree.
    return data ? *data : std::string();
}

void FieldObject::SetData(std::string_view bytes)
{
    changeBeginning([&](Piece& begin) {
        begin.data = bytes.empty() ? nullptr : std::make_shared<const std::string>(bytes);
    });
}

void FieldObject::SetLocked(bool locked)
{
    // Setting the present state again makes no undo step, but Locked() still throws if the field
    // has gone.
    if (locked != Locked())
        changeBeginning([&](Piece& begin) { begin.locked = locked; });
}

void FieldObject::changeBeginning(const std::function<void(Piece&)>& change)
{
    const UndoStack::Step step = m_document->edit();
    // Changes the piece through the story instead of writing to it directly. Its markup is dropped
    // after each change, so a new setter for the beginning piece should come through here as well.
    ChangePiece(*field().story, field().begin, [&](Piece& begin) {
        change(begin);
        begin.markup = nullptr;
    });
}

void FieldObject::Update()
{
    const UndoStack::Step step = m_document->edit();
    UpdateField(field());
}

void FieldObject::Delete()
{
    const UndoStack::Step step = m_document->edit();
    // Replaces the whole field by nothing, so the code and the result both go.
    Replace(*field().story, field().whole(), {});
}

void FieldObject::Unlink()
{
    const UndoStack::Step step = m_document->edit();
    UnlinkField(field());
}

Word::FieldsPtr MakeFields(const Extent& extent)
{
    return new FieldsObject(extent);
}

Word::HyperlinksPtr MakeHyperlinks(const Extent& extent)
{
    return new HyperlinksObject(extent);
}

Word::TablesOfFiguresPtr MakeTablesOfFigures(const Extent& extent)
{
    return new TablesOfFiguresObject(extent);
}

} // namespace Writer
