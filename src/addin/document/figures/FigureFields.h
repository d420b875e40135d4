#pragma once

#include "addin/document/IDocument.h"
#include "citation/Figure.h"

// A figure is a field whose code describes it and whose result holds its picture and caption. The text cites
// it by cross-references to a bookmark in that caption.

struct ReferenceFigurePair {
    Word::FieldPtr reference;
    Word::FieldPtr figure;
};

// The figures of one type, as they are until the document next changes.
struct FigureList {
    std::vector<ReferenceFigurePair> pairs; // Each figure with its first reference, in the order of those.
    std::vector<Word::FieldPtr> laterReferences;
    std::vector<Word::FieldPtr> unreferenced;
};

std::vector<Word::FieldPtr> GetFigureFields(WT::IDocument& document, WT::FigureTypes type);
FigureList GetFigureList(WT::IDocument& document, WT::FigureTypes type);

// All of them: the numbers of the user's own captions change along with those of figures.
void UpdateCrossReferences(WT::IDocument& document);

std::wstring MakeFieldCode(const WT::Figure& figure);
// Null when the document doesn't have the figure.
Word::FieldPtr FindLinkedFigureField(WT::IDocument& document, const WT::Figure& figure);
// Afterwards `field` is the moved one. Its bookmarks go with it.
void MoveField(Word::FieldPtr& field, const Word::RangePtr& target);

// The field at the end of the document in which figures of a type are gathered; null when there is none.
Word::FieldPtr FindFigureListField(WT::IDocument& document, WT::FigureTypes type);
// The same, after turning a template's placeholders into what they stand for.
Word::FieldPtr GetFigureListField(WT::IDocument& document, WT::FigureTypes type);
// The same, made when there is none.
Word::FieldPtr ProvideFigureListField(WT::IDocument& document, WT::FigureTypes type);
