/*
 * Makes the bullet or number in front of a list paragraph by counting items as they come. next()
 * keeps a counter per level for each list, so one ListLabels has to be given a story's paragraphs
 * in order, from the first and once each.
 */
#include "writer/window/ListLabels.h"

#include "foundation/text/QtText.h"

namespace Writer {

namespace {

using Numerals = ListLevel::Numerals;

// The highest number that Roman numerals write with the letters below.
constexpr int kLargestSpelledNumber = 3999;

// Takes the largest value that fits, so the table has to descend: 1994 gives m, cm, xc, iv.
QString roman(int number)
{
    constexpr std::pair<int, const char*> kNumerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    for (const auto& [value, numeral] : kNumerals) {
        for (; number >= value; number -= value)
            text += numeral;
    }
    return text;
}

// a to z, then aa to zz.
QString letters(int number)
{
    constexpr int kLetters = 26;
    // 28 gives (27 / 26) + 1 = 2 times the letter at 27 % 26 = 1, so "bb".
    return {(number - 1) / kLetters + 1, QChar('a' + (number - 1) % kLetters)};
}

} // namespace

QString NumberAs(Numerals numerals, int number)
{
    // Zero, negative and larger numbers fall back to digits.
    switch (number > 0 && number <= kLargestSpelledNumber ? numerals : Numerals::Decimal) {
    case Numerals::None: return {};
    case Numerals::LowerLetter: return letters(number);
    case Numerals::UpperLetter: return letters(number).toUpper();
    case Numerals::LowerRoman: return roman(number);
    case Numerals::UpperRoman: return roman(number).toUpper();
    default: return QString::number(number);
    }
}

QString ListLabels::next(const ParagraphFormat& resolved)
{
    const ListLevel* level = m_styles.listLevelOf(resolved);
    if (!level)
        return {};
    const std::vector<ListLevel>& levels = m_styles.lists.at(*resolved.list);
    std::vector<int>& items = m_itemsSoFar[*resolved.list];
    // Cuts off deeper levels, so that they start over after an item further out, and adds skipped
    // ones as 0.
    items.resize(level - levels.data() + 1);
    ++items.back();
    // The file's own bullets are characters of fonts that are seldom installed.
    if (level->numerals == Numerals::Bullet)
        return items.size() % 2 == 1 ? "•" : "◦";
    QString label = ToQString(level->pattern);
    // A skipped level counts as its first item. With a start of 3, the second item gets 3 + 2 - 1
    // = 4.
    for (std::size_t index = 0; index < items.size(); ++index)
        label.replace('%' + QString::number(index + 1),
                      NumberAs(levels[index].numerals, levels[index].start + std::max(items[index], 1) - 1));
    return label;
}

} // namespace Writer
