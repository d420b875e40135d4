#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class Hunspell;

namespace Platform {

// Checks spelling with the system's Hunspell dictionary for the user's language, or else the English one,
// and with the words that the user has taught it, in this program or another of ours. Without a dictionary
// nothing is misspelt. Positions count UTF-16 units, as Qt's text widgets do. Main thread only.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    struct Range {
        int start = 0;
        int length = 0;

        int end() const { return start + length; }
        bool operator==(const Range&) const = default;
    };

    // Loads the dictionary at the first call.
    static SpellChecker& shared();

    SpellChecker();
    ~SpellChecker() override;

    bool hasDictionary() const { return m_hunspell != nullptr; }
    // The first misspelt word that begins at `from` or later. Addresses and words with digits are passed
    // over.
    std::optional<Range> findMisspelling(const QString& text, int from = 0) const;
    QStringList guesses(const QString& word) const;

    // Until forgetIgnoredWords or the end of the program.
    void ignoreWord(const QString& word);
    void forgetIgnoredWords();
    // For good. How many of them were new; none when they could not be stored.
    [[nodiscard]] std::optional<int> learnWords(const QStringList& words);

signals:
    void knownWordsChanged();

private:
    bool isKnown(const QString& word) const;
    std::string encode(const QString& word) const;
    void readLearnedWords();

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_latin1 = false;
    QSet<QString> m_ignored;
    QSet<QString> m_learned;
    QFileSystemWatcher m_learnedWords;
};

} // namespace Platform
