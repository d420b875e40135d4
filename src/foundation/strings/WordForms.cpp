/*
 * Picks the words and endings that agree with a count from the string tables, and formats the
 * count itself.
 */
#include "foundation/strings/WordForms.h"

#include "foundation/strings/LocalString.h"

#include <QLocale>

std::wstring countText(std::int64_t count)
{
    return QLocale().toString(count).toStdWString();
}

std::wstring getPluralStr(std::int64_t count, bool zeroIsPlural)
{
    // One and negative counts give no ending; zero goes by zeroIsPlural.
    return count > 1 || (count == 0 && zeroIsPlural) ? wLocalString("IDS_PLURAL") : L"";
}

std::wstring getWasWereStr(std::int64_t count)
{
    return wLocalString(count == 1 ? "IDS_WAS" : "IDS_WERE");
}

std::wstring getIndefiniteArticleStr(std::int64_t count)
{
    return count == 1 ? wLocalString("IDS_INDEFINITEARTICLE") : L"";
}
