/*
 * Keeps a list of location records in a preference domain. Nothing is cached: each change reads
 * the list through words(), edits that copy and writes it back whole with save(). An index from
 * find() is therefore good only until the list changes.
 */
#include "desktop/customizer/Breadcrumbs.h"

#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/WordLocation.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"

namespace Customizer {

Breadcrumbs::Breadcrumbs()
    : m_file(Platform::PreferenceDomain::named(QStringLiteral("com.MarlowPenrith.QuillmarkCustomizer")))
{
}

QStringList Breadcrumbs::words() const
{
    // Brings the settings in step with their file before they are read.
    m_file.synchronize();
    return m_file.strings("Word");
}

void Breadcrumbs::addWordCrumb(const QString& record)
{
    QStringList words = this->words();
    const QString word = WordLocation::parse(record).word;
    bool replaced = false;
    for (QString& crumb : words) {
        InstallLog::message(crumb);
        if (WordLocation::same(WordLocation::parse(crumb).word, word)) {
            crumb = record;
            replaced = true;
        }
    }
    if (!replaced)
        words.push_back(record);
    // If two records named the same program, both were overwritten with the new one, and this
    // leaves a single copy.
    words.removeDuplicates();
    save(words);
}

void Breadcrumbs::deleteWordCrumb(int index)
{
    QStringList words = this->words();
    if (index >= 0 && index < words.size())
        words.removeAt(index);
    save(words);
}

int Breadcrumbs::find(const QString& record) const
{
    const QStringList words = this->words();
    for (int index = 0; index < words.size(); ++index)
        if (WordLocation::same(words[index], record))
            return index;
    // No record matched; deleteWordCrumb() ignores this index.
    return -1;
}

void Breadcrumbs::save(const QStringList& words)
{
    m_file.setValues({{QStringLiteral("Word"), words},
                      {QStringLiteral("Quillmark"), Platform::Folders::runningProgram()}});
}

} // namespace Customizer
