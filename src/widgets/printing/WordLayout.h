#pragma once

#include "widgets/printing/PdfPages.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QTextDocument;

// Lays out text documents' paragraphs for the pages of a PDF as a document's own layout places them (with
// design metrics, no margin and one endless page), at a width, shaping each word once: a word that comes
// again in the same font takes the glyphs kept from the first time. Words are shaped as the document's layout
// shapes them, by Qt, a line of new words at a time. Threads lay documents out at once; the fonts that each
// uses are its own, and only while it lays a document out.
class WordLayout {
public:
    struct Line {
        double top, height;
        bool beginsPage;
        std::string content; // Drawn where the document is placed.
    };

    explicit WordLayout(PdfPages& pdf);
    ~WordLayout();
    WordLayout(const WordLayout&) = delete;
    WordLayout& operator=(const WordLayout&) = delete;

    // Adds the lines of the document's paragraphs, but for the last where it is one left empty to find where
    // what follows begins, whose top it returns then (0 else). Nothing, having drawn nothing, where a
    // paragraph needs what only the document's own layout does: text from right to left, in Korean or broken
    // within its words, characters in another font than their own, alignment but to the left, tabs, objects,
    // lines broken within a paragraph, soft hyphens, small capitals, decorations, raised or lowered text.
    [[nodiscard]] std::optional<double> layOut(const QTextDocument& document, double width, bool endsEmpty,
                                               std::vector<Line>& lines, PdfPages::Drawing& drawing);

private:
    [[nodiscard]] std::optional<double> layOutLines(const QTextDocument& document, double width,
                                                    bool endsEmpty, std::vector<Line>& lines,
                                                    PdfPages::Drawing& drawing);

    class Word;
    struct Font;
    struct WordKey {
        int font;
        QString text;
        bool operator==(const WordKey&) const = default;
    };
    struct WordHash {
        std::size_t operator()(const WordKey& key) const;
    };
    // The words kept, in parts that threads look in at once without a lock, each a table open to the slot
    // after a taken one, and changed by one thread at a time.
    struct Table {
        explicit Table(std::size_t size);
        void insert(quint64 taken, std::size_t hash);
        const std::size_t size;
        const std::unique_ptr<std::atomic<quint64>[]> cells;
    };
    struct Words {
        std::mutex mutex;
        std::atomic<Table*> table = nullptr;
        std::vector<std::unique_ptr<Table>> tables;
        std::size_t count = 0;
    };
    const char16_t* find(std::size_t hash, int font, QStringView text) const;
    // Unless as much is kept as may be.
    void keep(std::size_t hash, const std::vector<char16_t>& record);

    // And the least right bearing of its glyphs.
    std::pair<int, qint64> fontNumber(const QString& key, const class QFont& font);

    PdfPages& m_pdf;
    std::mutex m_fontsInUse;
    std::vector<Font> m_fonts; // By the number that words are kept under.
    std::array<Words, 16> m_words;
    std::mutex m_keptInUse;
    std::unique_ptr<char16_t[]> m_kept; // The words' records, one after the other.
    std::size_t m_keptCount = 0;
};
