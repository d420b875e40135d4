/*
 * Declares the wrapper for a single field and the makers of the field collections. The wrapper
 * shares the model's field and asks it for its state at each call. Neighbours are found by
 * position in the story, and their wrappers come from the document.
 */
#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

// Get one from OpenDocument::objectOf, which knows those that exist.
class FieldObject : public CBaseObject<Word::Field> {
public:
    FieldObject(OpenDocumentPtr document, std::shared_ptr<Writer::Field> field)
        : m_document(std::move(document)), m_field(std::move(field))
    {
    }
    ~FieldObject() override;

    bool isValid() const
    {
        // The order matters: the field's story is looked at only once the field itself is known to
        // be present.
        return m_document->isOpen() && m_field->isPresent() && m_field->story->isPresent();
    }

    Word::FieldType Type() override;
    Word::FieldKind Kind() override
    {
        return field().separator ? Word::FieldKind::Warm : Word::FieldKind::Cold;
    }
    // Counts from 1: with two fields before it, the field has index 3.
    int Index() override { return field().begin->before().fields + 1; }
    // The story counts from 0, so for the field with index 3, field(3) is the one after it and
    // field(1) the one before.
    Word::FieldPtr Next() override { return m_document->objectOf(field().story->field(Index())); }
    Word::FieldPtr Previous() override { return m_document->objectOf(field().story->field(Index() - 2)); }
    std::uint64_t Revision() override { return field().revision; }
    Word::RangePtr Code() override;
    Word::RangePtr Result() override;
    std::string Data() override;
    void SetData(std::string_view bytes) override;
    bool Locked() override { return field().begin->item.locked; }
    void SetLocked(bool locked) override;
    void Update() override;
    void Select() override { m_document->select(*field().story, field().whole()); }
    void Delete() override;
    void Unlink() override;

private:
    Writer::Field& field() const;
    void changeBeginning(const std::function<void(Piece&)>& change);

    OpenDocumentPtr m_document;
    std::shared_ptr<Writer::Field> m_field;
};

Word::FieldsPtr MakeFields(const Extent& extent);
Word::HyperlinksPtr MakeHyperlinks(const Extent& extent);
Word::TablesOfFiguresPtr MakeTablesOfFigures(const Extent& extent);

} // namespace Writer
