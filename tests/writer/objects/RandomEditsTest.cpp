/*
 * Applies seeded random edits to a live document and to a plain string model, and compares the two
 * after each round. An edit calls the document's objects and then `replaceInModel`, which does the
 * same to the model's text, field order and bookmarks and to the watched ranges. Whole models are
 * stacked beside the document's own undo and redo steps, so a step back or forward is checked
 * against the state that was current then. The model must change exactly when the document does,
 * because positions are compared number by number.
 */
#include "support/writer/WordFixture.h"

#include <gmock/gmock.h>

#include <random>

using namespace Word;

namespace {

// The document as a string, with every position in it adjusted by hand.
struct PlainModel {
    // Half-open: `end` is the position after the last character, and `start == end` is a caret
    // that covers nothing.
    struct Stretch {
        int start, end;
    };

    // An empty document still holds its last paragraph mark. The edits stay in front of it, so the
    // model's length never falls below 1.
    std::wstring text = L"\r";
    std::string saved;         // The document's part as the document saves it.
    std::vector<int> fieldIds; // In the order of their beginnings.
    std::map<std::wstring, Stretch> bookmarks;

    int length() const { return static_cast<int>(text.size()); }
    // The count is also the index in `fieldIds` of the first field that begins at or after
    // `position`, which is how `replaceInModel` and `edit` find their place in that list.
    int fieldsBefore(int position) const
    {
        return std::count(text.begin(), text.begin() + position, kFieldBegin);
    }

    // The positions of a field's three characters.
    std::array<int, 3> field(int index) const
    {
        // Starting at -1 makes the first search begin at 0, and each further pass finds the next
        // beginning. `index` must be that of a field in the text.
        int begin = -1;
        for (int i = 0; i <= index; ++i)
            begin = text.find(kFieldBegin, begin + 1);
        int separator = 0;
        // Depth tells this field's characters from those of fields nested in it: it is 1 at the
        // field's own beginning and separator, and the end that brings it back to 0 is the field's
        // own.
        for (int position = begin, depth = 0;; ++position) {
            depth += (text[position] == kFieldBegin) - (text[position] == kFieldEnd);
            if (depth == 1 && text[position] == kFieldSeparator)
                separator = position;
            if (depth == 0)
                return {begin, separator, position};
        }
    }

    bool cutsAField(Stretch stretch) const
    {
        // A stretch may hold whole fields or lie within one field's code or result. It cuts a
        // field if it meets an end or separator whose beginning lies before it, or stops with a
        // field still open.
        int depth = 0;
        for (const wchar_t character : text.substr(stretch.start, stretch.end - stretch.start)) {
            if (depth == 0 && (character == kFieldEnd || character == kFieldSeparator))
                return true;
            depth += (character == kFieldBegin) - (character == kFieldEnd);
        }
        return depth != 0;
    }

    static void follow(Stretch& kept, Stretch replaced, int inserted)
    {
        // Text inserted at either edge of a stretch stays outside it: with two characters
        // inserted, 3..6 becomes 5..8 for an insertion at 3, 3..8 at 4, and stays 3..6 at 6. A
        // caret at the insertion point stays in front. When 2..5 is replaced by one character,
        // position 4 falls back to 2 and position 7 becomes 5.
        const auto moved = [&](int position, bool pushed) {
            if (replaced.start == replaced.end)
                return position > replaced.start || (pushed && position == replaced.start)
                           ? position + inserted
                           : position;
            if (position <= replaced.start)
                return position;
            return position < replaced.end ? replaced.start
                                           : position - (replaced.end - replaced.start) + inserted;
        };
        kept = {moved(kept.start, kept.start != kept.end), moved(kept.end, false)};
    }
};

class RandomEdits : public testing::TestWithParam<int> {
protected:
    using Stretch = PlainModel::Stretch;

    int below(int bound) { return std::uniform_int_distribution(0, bound - 1)(random); }
    RangePtr rangeAt(Stretch stretch)
    {
        const RangePtr range = document->Content();
        range->SetRange(stretch.start, stretch.end);
        return range;
    }
    Stretch anyStretch()
    {
        // Draws again until no field is cut. This ends because an empty stretch cuts nothing and
        // at least half the draws are empty. With `near` at 10 the start is 8 to 12, so edits of
        // one step often touch; the bound of `length() - 1` leaves the last paragraph mark out.
        for (;;) {
            const int start =
                near ? std::clamp(*near + below(5) - 2, 0, model.length() - 1) : below(model.length());
            const Stretch stretch{start, std::min(start + below(2) * below(12), model.length() - 1)};
            if (!model.cutsAField(stretch))
                return stretch;
        }
    }

    void replaceInModel(Stretch replaced, const std::wstring& text)
    {
        const int length = static_cast<int>(text.size());
        const auto ids = model.fieldIds.begin();
        // The ids go before the text does, since `fieldsBefore` counts in the text as it still
        // stands.
        model.fieldIds.erase(ids + model.fieldsBefore(replaced.start),
                             ids + model.fieldsBefore(replaced.end));
        model.text.replace(replaced.start, replaced.end - replaced.start, text);
        // A bookmark goes with the text it covers, even when the edges coincide, but an empty one
        // goes only when it lies strictly inside. An insertion therefore removes none. The watched
        // ranges below are not removed; they shrink to a caret.
        std::erase_if(model.bookmarks, [&](const auto& entry) {
            const Stretch own = entry.second;
            return own.start == own.end ? replaced.start < own.start && own.end < replaced.end
                                        : replaced.start <= own.start && own.end <= replaced.end;
        });
        for (auto& [name, stretch] : model.bookmarks)
            PlainModel::follow(stretch, replaced, length);
        for (auto& [range, stretch] : ranges)
            PlainModel::follow(stretch, replaced, length);
    }

    void edit()
    {
        const Stretch stretch = anyStretch();
        near = stretch.start;
        const int action = below(12);
        if (action >= 10) {
            // Long text, and long text written again nearly as it was, which a step keeps as what changed.
            Stretch rewritten{stretch.start, std::min(stretch.start + 150, model.length() - 1)};
            std::wstring text = model.text.substr(rewritten.start, rewritten.end - rewritten.start);
            // Only a plain stretch is written again. Otherwise a whole sentence is inserted, which
            // also guarantees that `text` has a character for the next line to change.
            if (action == 10 || text.empty() || model.cutsAField(rewritten) ||
                text.find_first_of(L"\x13\x14\x15") != text.npos) {
                rewritten.end = rewritten.start;
                text =
                    L"A sentence long enough to be kept in part when it is written again, as a reference is.";
            }
            text[below(static_cast<int>(text.size()))] = L'w';
            rangeAt(rewritten)->SetText(text);
            replaceInModel(rewritten, text);
        } else if (action < 5) {
            // The piece begins at one of the first five characters and has one to five of them, so
            // it is never empty; an empty text comes from `deletes` alone.
            const std::wstring text = std::wstring(L"ab😀\rcdefg").substr(below(5), 1 + below(5));
            const bool deletes = action == 0 && stretch.start < stretch.end;
            rangeAt(stretch)->SetText(deletes ? L"" : text);
            replaceInModel(stretch, deletes ? L"" : text);
        } else if (action < 7) {
            fields.push_back(document->Fields()->Add(rangeAt(stretch), FieldType::Quote, L"q"));
            replaceInModel(stretch, L"\x13 QUOTE q \x14q\x15");
            // The new field's id is its index in `fields`. It is placed after the text has
            // changed, but `fieldsBefore` looks only in front of the field, so it gives the
            // field's own place.
            model.fieldIds.insert(model.fieldIds.begin() + model.fieldsBefore(stretch.start),
                                  fields.size() - 1);
        } else if (action == 7 && !model.fieldIds.empty()) {
            const int index = below(model.fieldIds.size());
            // The positions are read before the field is deleted. `end` is that of the end
            // character itself, hence `end + 1` for the half-open stretch. Fields nested in it
            // leave the model with it.
            const auto [begin, separator, end] = model.field(index);
            fields[model.fieldIds[index]]->Delete();
            replaceInModel({begin, end + 1}, L"");
        } else {
            // Eight names mean that names come up again, and adding one that exists must move the
            // bookmark, as the assignment does in the model. The bold is not modelled: it must
            // leave text and positions alone.
            const std::wstring name = L"b" + std::to_wstring(below(8));
            document->Bookmarks()->Add(name, rangeAt(stretch));
            model.bookmarks[name] = stretch;
            rangeAt(anyStretch())->Font()->SetBold(below(2));
        }
    }

    void expectSameAsModel(const DocumentPtr& actual)
    {
        const RangePtr content = actual->Content();
        // The model's text holds the field codes, so the document's must too, or the strings would
        // differ at the first field.
        content->SetIncludeFieldCodes(true);
        ASSERT_EQ(content->Text(), model.text);
        ASSERT_EQ(content->Paragraphs()->Count(), std::ranges::count(model.text, L'\r'));
        ASSERT_EQ(actual->Bookmarks()->Count(), std::ssize(model.bookmarks));
        for (const auto& [name, stretch] : model.bookmarks) {
            const BookmarkPtr bookmark = actual->Bookmarks()->Item(name);
            ASSERT_EQ(std::pair(bookmark->Start(), bookmark->End()), std::pair(stretch.start, stretch.end));
        }
    }

    void expectLiveObjectsRight()
    {
        for (int id = 0; id < std::ssize(fields); ++id) {
            const int index = std::ranges::find(model.fieldIds, id) - model.fieldIds.begin();
            // `fields` keeps the object of every field ever added. One that is missing from the
            // model must be invalid, and one that an undo brings back must be valid again as the
            // same object.
            ASSERT_EQ(word.application()->IsObjectValid(fields[id]), index < std::ssize(model.fieldIds));
            if (index == std::ssize(model.fieldIds))
                continue;
            ASSERT_EQ(fields[id], document->Fields()->Item(index + 1));
            // For a field at 0 with the code " QUOTE q " and the result "q", Code is 1..10 and
            // Result 11..12, which gives 0, 10 and 12: the places of its three characters.
            const std::array actual{fields[id]->Code()->Start() - 1, fields[id]->Code()->End(),
                                    fields[id]->Result()->End()};
            ASSERT_EQ(actual, model.field(index));
        }
        for (const auto& [range, stretch] : ranges)
            ASSERT_EQ(std::pair(range->Start(), range->End()), std::pair(stretch.start, stretch.end));
    }

    std::mt19937 random{static_cast<unsigned>(GetParam())};
    WordFixture word;
    DocumentPtr document = word.add();
    PlainModel model;
    std::vector<FieldPtr> fields;
    std::vector<std::pair<RangePtr, Stretch>> ranges;
    std::optional<int> near; // Where the step's last edit was.
};

TEST_P(RandomEdits, WithUndoKeepRangesFieldsAndBookmarksRight)
{
    std::vector<PlainModel> done, undone;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int action = below(12);
        // Of twelve draws 0 undoes, 1 redoes and the rest edit, as does a draw whose stack is
        // empty.
        auto& from = action == 0 ? done : undone;
        if (action < 2 && !from.empty()) {
            (action == 0 ? undone : done).push_back(std::exchange(model, from.back()));
            from.pop_back();
            action == 0 ? word.undo(document) : word.redo(document);
            // The watched ranges are adjusted edit by edit and are not part of a stored model, so
            // there is nothing to compare them with after a step back or forward.
            ranges.clear();
            if (!model.saved.empty())
                ASSERT_EQ(SavedPart(document), model.saved);
        } else {
            const PlainModel before = model;
            // A record that changed nothing leaves no step to undo, so the model's stack must not
            // grow either, or the two would run out of step.
            const auto revision = document->Revision();
            // Edits in one step join where they touch.
            word.application()->StartCustomRecord(L"Edit");
            for (int edits = 1 + below(2) * below(4); edits > 0; --edits)
                edit();
            word.application()->EndCustomRecord();
            near.reset();
            model.saved = SavedPart(document);
            if (document->Revision() != revision) {
                done.push_back(before);
                undone.clear();
            }
        }
        // Watched ranges pile up until the next undo or redo, so one range may have to follow many
        // edits.
        const Stretch watched = anyStretch();
        ranges.emplace_back(rangeAt(watched), watched);
        // An ASSERT in a helper returns from the helper alone; the wrapper is what ends the test
        // at the first round that differs.
        ASSERT_NO_FATAL_FAILURE(expectSameAsModel(document));
        ASSERT_NO_FATAL_FAILURE(expectLiveObjectsRight());
    }
    expectSameAsModel(word.application()->Documents()->AddCopy(document));
    while (!word.undo(document).empty()) {
    }
    EXPECT_EQ(document->Content()->Text(), L"\r");
}

// The end of the range is excluded: the seeds are 1 to 6.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, testing::Range(1, 7));

} // namespace
