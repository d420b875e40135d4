/*
 * Finds misspelt words by cutting text into tokens and asking two sets of case-folded words,
 * ignored and learned, before Hunspell. The ignored set lives in memory alone, while the learned
 * one is also kept in a text file, one word to a line. Other programs may append to that file, so
 * it is watched and read again when it changes. A change to either set is told by
 * knownWordsChanged, upon which text checked earlier needs checking again.
 */
#include "platform/spelling/SpellChecker.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <hunspell.hxx>

namespace Platform {
namespace {

QString learnedWordsFile()
{
    return Folders::applicationData() + "/Quillmark/Learned Words.txt";
}

// The path less ".aff" and ".dic".
QString findDictionary()
{
    for (const QString& language : {QLocale::system().name(), QString("en_US")}) {
        const QString file =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, "hunspell/" + language + ".dic");
        // Cuts at the last dot alone: ".../hunspell/en_US.dic" gives ".../hunspell/en_US", and
        // dots earlier in the path stay.
        if (!file.isEmpty())
            return file.section('.', 0, -2);
    }
    return {};
}

} // namespace

SpellChecker& SpellChecker::shared()
{
    static SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker()
{
    if (const std::string path = findDictionary().toStdString(); !path.empty()) {
        m_hunspell = std::make_unique<Hunspell>((path + ".aff").c_str(), (path + ".dic").c_str());
        // Hunspell takes and gives bytes in the dictionary's own encoding, so encode and guesses
        // both go by this flag.
        m_latin1 = m_hunspell->get_dict_encoding() != "UTF-8";
    }
    readLearnedWords();
    // qmlexicon adds words while the application runs. The folder is watched for the file's first words.
    const QString file = learnedWordsFile();
    if (QDir().mkpath(QFileInfo(file).path()))
        m_learnedWords.addPath(QFileInfo(file).path());
    const auto changed = [this, file] {
        // The watcher drops a file that is removed or replaced, so the path is added again once
        // the file is back.
        if (QFileInfo::exists(file) && !m_learnedWords.files().contains(file))
            m_learnedWords.addPath(file);
        // Comparing sizes is enough, as readLearnedWords only ever inserts. Words that learnWords
        // has just stored are in the set already, so its own write brings no second signal.
        const qsizetype known = m_learned.size();
        readLearnedWords();
        if (m_learned.size() != known)
            emit knownWordsChanged();
    };
    connect(&m_learnedWords, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_learnedWords, &QFileSystemWatcher::directoryChanged, this, changed);
    if (QFileInfo::exists(file))
        m_learnedWords.addPath(file);
}

void SpellChecker::readLearnedWords()
{
    if (QFile file(learnedWordsFile()); file.open(QIODevice::ReadOnly)) {
        for (const QString& word : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            m_learned.insert(word.toCaseFolded());
    }
}

// Defined here, where Hunspell is a complete type, which the unique_ptr needs to delete it.
SpellChecker::~SpellChecker() = default;

std::optional<SpellChecker::Range> SpellChecker::findMisspelling(const QString& text, int from) const
{
    // An address, or else a word, in the capture.
    static const QRegularExpression token(
        R"((?:\w+://|www\.|[\w.+-]{1,64}@)\S+|([\p{L}\p{M}\p{N}]+(?:['’][\p{L}\p{M}]+)*))",
        QRegularExpression::UseUnicodePropertiesOption);
    if (!m_hunspell || from >= text.size())
        return std::nullopt;

    // Backs up to a space, so that the tail of a word isn't taken for one.
    int start = std::max(from, 0);
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    for (const QRegularExpressionMatch& match : token.globalMatch(text, start)) {
        // For an address the capture is unset and its start is -1, which fails the comparison, as
        // does a word that begins before `from`.
        if (match.capturedStart(1) >= std::max(from, 0) && !isKnown(match.captured(1)))
            return Range{static_cast<int>(match.capturedStart(1)), static_cast<int>(match.capturedLength(1))};
    }
    return std::nullopt;
}

QStringList SpellChecker::guesses(const QString& word) const
{
    QStringList guesses;
    if (m_hunspell) {
        for (const std::string& guess : m_hunspell->suggest(encode(word)))
            guesses << (m_latin1 ? QString::fromLatin1(guess.c_str()) : QString::fromStdString(guess));
    }
    return guesses;
}

void SpellChecker::ignoreWord(const QString& word)
{
    m_ignored.insert(word.toCaseFolded());
    emit knownWordsChanged();
}

void SpellChecker::forgetIgnoredWords()
{
    m_ignored.clear();
    emit knownWordsChanged();
}

std::optional<int> SpellChecker::learnWords(const QStringList& words)
{
    // Works on a copy, so that a failed write leaves the known words as they were. The copy also
    // catches repeats within the call: "Foo" and "foo" count as one.
    QSet<QString> learned = m_learned;
    QByteArray lines;
    int added = 0;
    for (const QString& word : words) {
        if (const QString key = word.simplified().toCaseFolded(); !key.isEmpty() && !learned.contains(key)) {
            learned.insert(key);
            lines += word.simplified().toUtf8() + '\n';
            ++added;
        }
    }
    if (added == 0)
        return 0;
    // Appended, since another of our programs may have added words meanwhile.
    QFile file(learnedWordsFile());
    if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::Append) ||
        file.write(lines) != lines.size() || !file.flush())
        return std::nullopt;
    m_learned = learned;
    emit knownWordsChanged();
    return added;
}

bool SpellChecker::isKnown(const QString& word) const
{
    if (word.size() < 2 || std::ranges::any_of(word, [](QChar c) { return c.isNumber(); }))
        return true;
    const QString key = word.toCaseFolded();
    // Hunspell gets the word as written, not the folded key, since case matters to it. It is
    // reached without a null check: findMisspelling returns early when there is no dictionary.
    return m_ignored.contains(key) || m_learned.contains(key) || m_hunspell->spell(encode(word));
}

std::string SpellChecker::encode(const QString& word) const
{
    // Composed first, so that an "e" with a combining acute becomes the one character that Latin-1
    // can hold.
    const QString plain = word.normalized(QString::NormalizationForm_C).replace(u'’', '\'');
    return (m_latin1 ? plain.toLatin1() : plain.toUtf8()).toStdString();
}

} // namespace Platform
