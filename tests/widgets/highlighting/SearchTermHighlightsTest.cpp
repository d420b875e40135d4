/*
 * Turns the ranges that searchTermHighlights returns into brackets within the text, so that each
 * row of the table compares plain strings.
 */
#include "widgets/highlighting/SearchTermHighlights.h"

#include <QPalette>
#include <gtest/gtest.h>

namespace {

// The marked parts of a text, as "[Mü]ller".
QString marked(const QString& text, const QStringList& terms)
{
    QString result = text;
    auto ranges = searchTermHighlights(text, terms, QPalette());
    // Last range first, as each insertion shifts what follows it: in "Die Straße" the range at 4
    // is bracketed before the one at 0, whose brackets would move it to 6.
    std::ranges::sort(ranges, std::greater(), &QTextLayout::FormatRange::start);
    for (const auto& range : ranges)
        result.insert(range.start + range.length, u']').insert(range.start, u'[');
    return result;
}

} // namespace

// As the search finds them: without regard to case or accents, typed as letters or as combining marks.
TEST(SearchTermHighlights, MarkWhatTheSearchFound)
{
    // A match that ends inside a letter marks all of it: "stras" takes the whole ß, and "MU" the
    // combining mark after the u. An empty term marks nothing.
    const struct {
        const char16_t* text;
        QStringList terms;
        const char16_t* marked;
    } cases[] = {
        {u"Müller, Hans", {"muller"}, u"[Müller], Hans"},
        {u"Mu\u0308ller, Hans", {"Müller"}, u"[Mu\u0308ller], Hans"},
        {u"Mu\u0308ller", {"MU"}, u"[Mu\u0308]ller"},
        {u"Die Straße", {"strasse", "die"}, u"[Die] [Straße]"},
        {u"Die Straße", {"stras"}, u"Die [Straß]e"},
        {u"Dvořák, Antonín", {"dvorak", "ANTONIN"}, u"[Dvořák], [Antonín]"},
        {u"Städte 🏰 und Märkte", {"marKTE", "🏰"}, u"Städte [🏰] und [Märkte]"},
        {u"Παπαδόπουλος", {"παπαδοπουλος"}, u"[Παπαδόπουλος]"},
        {u"cell cell", {"cell", ""}, u"[cell] [cell]"},
    };
    for (const auto& [text, terms, expected] : cases)
        EXPECT_EQ(marked(QString::fromUtf16(text), terms), QString::fromUtf16(expected))
            << QString::fromUtf16(text).toStdString();
}
