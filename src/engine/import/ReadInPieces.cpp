#include "engine/import/ReadInPieces.h"

#include "engine/core/Guard.h"
#include "engine/import/filter/ByteStream.h"
#include "engine/import/filter/LineReader.h"
#include "engine/import/filter/RecordBuilder.h"
#include "engine/import/filter/RecordSplitter.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace Engine {

namespace {

using Quillmark::FilterChoice::Layout;
using State = RecordSplitter::State;

// Where each piece but the first begins: at the first line at or after a multiple of this that begins with
// the first tag, within half of it; else at the first line past that half.
constexpr std::size_t kPieceSize = 1 << 16;
// Read past a piece's end at first, for the line that begins the next piece, which it reads too.
constexpr std::size_t kReadPast = 1 << 13;
// Of the text that a thread looks at for one piece. Beyond it a line is longer than any line may be
// (LineReader::kMaxLength), at which reading fails.
constexpr std::size_t kMostLookedAt = LineReader::kMaxLength + 4 * kPieceSize;
// Splitting the text took about a quarter of the time that making the records of it took, and the storing
// thread takes about as long as the splitting.
constexpr unsigned kMostReaders = 6;
// Taken by the reading threads and not yet stored, made or being made: while the next one to store is late,
// the others go on with those after it.
constexpr std::size_t kPiecesAhead = 8;

unsigned readerCount()
{
    return std::clamp(std::thread::hardware_concurrency() / 2, 1U, kMostReaders);
}

// Thrown for a piece whose lines run beyond kMostLookedAt.
struct TooLong {};

// A stretch of the text, read as far as it is looked at, into a buffer that the thread keeps for the next.
class Window {
public:
    Window(const ByteStream& bytes, std::size_t from, std::size_t count, std::string& buffer)
        : m_bytes(bytes), m_from(from), m_buffer(buffer)
    {
        m_view = m_bytes.readAt(m_from, count, m_buffer);
    }

    // False from the text's end on.
    bool has(std::size_t at)
    {
        while (at >= m_from + m_view.size()) {
            const std::size_t had = m_view.size();
            if (m_from + had >= m_bytes.size())
                return false;
            if (had >= kMostLookedAt)
                throw TooLong{};
            // Twice as much each time, read again from its start: a long line is read about twice.
            m_view =
                m_bytes.readAt(m_from, std::min(kMostLookedAt, std::max(at - m_from + 1, 2 * had)), m_buffer);
            if (m_view.size() <= had)
                return false;
        }
        return true;
    }
    char operator[](std::size_t at) const { return m_view[at - m_from]; }
    std::string_view text(std::size_t from, std::size_t to) const
    {
        return m_view.substr(from - m_from, to - from);
    }

private:
    const ByteStream& m_bytes;
    std::size_t m_from;
    std::string& m_buffer;
    std::string_view m_view;
};

// Where pieces begin, as the lines that begin records begin: with the first tag, as the exact tags or the
// narrow ones that RecordSplitter knows have it.
class Cuts {
public:
    explicit Cuts(const FilterRules& rules)
    {
        std::string narrow = rules.tags[rules.firstTag].text;
        narrow.erase(std::ranges::unique(narrow, [](char a, char b) { return a == ' ' && b == ' '; }).begin(),
                     narrow.end());
        m_firstTags = {rules.tags[rules.firstTag].text, std::move(narrow)};
    }

    // Of the piece that begins about `nominal`, or the text's end.
    std::size_t at(Window& text, std::size_t nominal) const
    {
        if (nominal == 0)
            return 0;
        std::size_t at = nominal;
        for (; text.has(at); ++at) {
            if (beginsLine(text, at) && (at >= nominal + kPieceSize / 2 || beginsRecord(text, at)))
                return at;
        }
        return at;
    }

    // Past the line that begins there, its end included.
    static std::size_t lineEnd(Window& text, std::size_t at)
    {
        for (; text.has(at); ++at) {
            if (text[at] == '\n')
                return at + 1;
            if (text[at] == '\r')
                return text.has(at + 1) && text[at + 1] == '\n' ? at + 2 : at + 1;
        }
        return at;
    }

private:
    // As LineReader ends lines: at CR, LF or CR LF.
    static bool beginsLine(Window& text, std::size_t at)
    {
        const char before = text[at - 1];
        return before == '\n' || (before == '\r' && text[at] != '\n');
    }
    bool beginsRecord(Window& text, std::size_t at) const
    {
        return std::ranges::any_of(m_firstTags, [&](const std::string& tag) {
            return text.has(at + tag.size() - 1) && text.text(at, at + tag.size()) == tag;
        });
    }

    std::array<std::string, 2> m_firstTags;
};

// What a reading thread made of a piece.
struct Piece {
    bool startKnown = false;
    std::size_t start = 0; // Of its own lines in the text.
    std::size_t end = 0;   // Where the next piece begins, with a line that this one reads too.
    std::size_t read = 0;  // The end of that line, or of the text.
    bool last = false;     // It ends with the text.
    bool failed = false;   // Making it threw, or its lines ran too long.
    std::size_t lines = 0; // Its own.
    State afterFirst;      // The splitter's state after its first line, from a splitter's first state.
    State afterEnd;        // After the next piece's first line.
    std::deque<ReadRecord> records; // Where they were made.
    unsigned reader = 0;

    bool isEmpty() const { return startKnown && start >= end; }
};

// Splits lines into records and makes them, on one thread.
class PieceMaker {
public:
    PieceMaker(const FilterInterpreter& filter, const ReadRecordMaker& make, std::string translation)
        : m_translation(std::move(translation)),
          m_builder(filter.rules()),
          m_make(make),
          m_splitter(filter.rules(), [this](std::vector<TaggedLine>& lines) { built(lines); }),
          m_first(m_splitter.state())
    {
    }

    // A splitter's state before any line.
    const State& first() const { return m_first; }
    const std::string& translation() const { return m_translation; }

    // Splits the lines that `lines` reads, `base` being where its bytes begin in the text, from `state`: each
    // record's lines are built into a record that goes to `take` with how far the text has been read. The
    // lines begin at `start`, and the first is only counted where `skipFirst`; without that the state after
    // it goes into `afterFirst`. Up to the line that begins at `stop`, after which the state goes into
    // `afterStop`; without one, to the end, where the last record ends. Answers the lines before `stop`.
    std::size_t split(LineReader& lines, std::size_t base, std::size_t start, State state, bool skipFirst,
                      State* afterFirst, std::optional<std::size_t> stop, State* afterStop,
                      const std::function<void(ReadRecord&&)>& take)
    {
        m_take = &take;
        m_splitter.resume(std::move(state));
        std::size_t count = 0;
        for (std::size_t lineStart = start; const auto line = lines.next(); lineStart = m_bytesRead) {
            m_bytesRead = base + lines.bytesRead();
            if (lineStart > start || !skipFirst) {
                m_splitter.addLine(*line);
                if (m_splitter.recordSize() > LineReader::kMaxLength)
                    lines.failAsTooLong();
            }
            if (lineStart == start && afterFirst)
                *afterFirst = m_splitter.state();
            if (stop && lineStart >= *stop) {
                *afterStop = m_splitter.state();
                return count;
            }
            ++count;
        }
        Require(!stop, Status::Failed); // The line that begins the next piece is read with this one.
        m_splitter.endRecord();
        return count;
    }

    // Makes the record, which stays where it is from then on.
    void make(ReadRecord& read) { m_make(read); }
    // For the text that the thread reads.
    std::string& buffer() { return m_buffer; }

private:
    void built(std::vector<TaggedLine>& lines)
    {
        if (auto record = m_builder.build(lines))
            (*m_take)(ReadRecord{std::move(*record), m_bytesRead});
    }

    std::string m_translation;
    RecordBuilder m_builder;
    ReadRecordMaker m_make;
    RecordSplitter m_splitter;
    State m_first;
    const std::function<void(ReadRecord&&)>* m_take = nullptr;
    std::size_t m_bytesRead = 0;
    std::string m_buffer;
};

// The pieces that the reading threads hand the storing one, under one lock, numbered in the text's order. A
// reading thread takes the next number, once it fits among those not yet stored, and frees the records that
// it made that have come back.
class Handovers {
public:
    Handovers(unsigned readers, std::size_t pieces) : m_given(readers), m_made(kPiecesAhead), m_pieces(pieces)
    {
    }

    // None once all are taken, or the storing thread has stopped.
    std::optional<std::size_t> take(unsigned reader, std::vector<std::deque<ReadRecord>>& back)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_stopped || m_taken < m_stored + kPiecesAhead; });
        back = std::exchange(m_given[reader], {});
        if (m_stopped || m_taken == m_pieces)
            return {};
        return m_taken++;
    }
    void put(std::size_t number, Piece&& piece)
    {
        const std::scoped_lock lock(m_mutex);
        m_made[number % kPiecesAhead] = std::move(piece);
        if (number == m_stored)
            m_madeWaiting.notify_one();
    }

    // On the storing thread: the next piece in order.
    Piece next()
    {
        std::unique_lock lock(m_mutex);
        std::optional<Piece>& slot = m_made[m_stored % kPiecesAhead];
        m_madeWaiting.wait(lock, [&] { return slot.has_value(); });
        Piece piece = std::move(*slot);
        slot.reset();
        return piece;
    }
    // The piece that next gave, stored.
    void giveBack(Piece&& piece)
    {
        const std::scoped_lock lock(m_mutex);
        try {
            m_given[piece.reader].push_back(std::move(piece.records));
        } catch (...) { // They are freed here then.
        }
        ++m_stored;
        m_room.notify_all();
    }
    void stop()
    {
        const std::scoped_lock lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room, m_madeWaiting;
    std::vector<std::vector<std::deque<ReadRecord>>> m_given; // By the thread that made them.
    std::vector<std::optional<Piece>> m_made;                 // By their numbers modulo kPiecesAhead.
    std::size_t m_pieces;
    std::size_t m_taken = 0, m_stored = 0;
    bool m_stopped = false;
};

Piece makePiece(const ByteStream& bytes, const Cuts& cuts, std::size_t number, PieceMaker& maker)
{
    Piece piece;
    const std::size_t nominal = number * kPieceSize, next = nominal + kPieceSize;
    try {
        Window text(bytes, nominal == 0 ? 0 : nominal - 1, kPieceSize + kReadPast + 1, maker.buffer());
        piece.start = cuts.at(text, nominal);
        piece.startKnown = true;
        piece.end = next < bytes.size() ? cuts.at(text, next) : bytes.size();
        piece.last = !text.has(piece.end);
        if (piece.isEmpty())
            return piece;
        piece.read = piece.last ? piece.end : Cuts::lineEnd(text, piece.end);
        LineReader lines(text.text(piece.start, piece.read), maker.translation(), 0);
        piece.lines =
            maker.split(lines, piece.start, piece.start, maker.first(), false, &piece.afterFirst,
                        piece.last ? std::nullopt : std::optional(piece.end), &piece.afterEnd,
                        [&](ReadRecord&& read) { maker.make(piece.records.emplace_back(std::move(read))); });
    } catch (...) {
        piece.failed = true;
        piece.records.clear();
    }
    return piece;
}

} // namespace

bool ReadInPieces(const FilterInterpreter& filter, ByteStream& bytes, const ReadRecordMaker& maker,
                  const ReadRecordReceiver& store)
{
    const FilterRules& rules = filter.rules();
    if (rules.isMarc() || rules.layout != Layout::FirstAndLastTag || rules.firstTag == FilterRules::kNoTag ||
        bytes.size() <= kPieceSize)
        return false;
    std::string start;
    const auto translation =
        LineReader::TranslationOfText(bytes.readAt(0, LineReader::kLongestMark, start), filter.translation());
    if (!translation)
        return false;

    const unsigned readers = readerCount();
    const Cuts cuts(rules);
    Handovers handovers(readers, (bytes.size() + kPieceSize - 1) / kPieceSize);
    std::vector<std::jthread> threads;
    const auto stopReading = [&] {
        handovers.stop();
        threads.clear();
    };
    const auto stopped = qScopeGuard(stopReading);
    for (unsigned each = 0; each < readers; ++each) {
        threads.emplace_back([&, each] {
            // A little below the storing thread, which sets the pace: beside a busy machine's other work the
            // six of them kept it waiting for a processor.
            constexpr int kBelowTheStoring = 5;
            (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowTheStoring);
            std::optional<PieceMaker> own;
            try {
                own.emplace(filter, maker, *translation);
            } catch (...) { // Its pieces fail, and are read by the storing thread.
            }
            std::vector<std::deque<ReadRecord>> back;
            while (const auto number = handovers.take(each, back)) {
                // What comes back was made here, and is freed here.
                back.clear();
                Piece piece = own ? makePiece(bytes, cuts, *number, *own) : Piece{.failed = true};
                piece.reader = each;
                handovers.put(*number, std::move(piece));
            }
        });
    }

    PieceMaker own(filter, maker, *translation);
    const auto makeAndStore = [&](ReadRecord&& read) {
        own.make(read);
        store(read);
    };
    State before = own.first();
    std::size_t linesBefore = 0;
    for (std::size_t number = 0;; ++number) {
        Piece piece = handovers.next();
        if (piece.failed) {
            // The rest of the text on this thread alone, as one reading it all would: it throws what that
            // throws, where it would.
            Require(piece.startKnown, Status::Failed);
            stopReading();
            bytes.skip(piece.start);
            LineReader lines(bytes, *translation, linesBefore);
            own.split(lines, 0, piece.start, std::move(before), number > 0, nullptr, std::nullopt, nullptr,
                      makeAndStore);
            return true;
        }
        if (!piece.isEmpty() && (number == 0 || piece.afterFirst == before)) {
            for (ReadRecord& read : piece.records)
                store(read);
            before = std::move(piece.afterEnd);
            linesBefore += piece.lines;
        } else if (!piece.isEmpty()) {
            // Its first line didn't leave the splitter as the lines before did: split again after them.
            LineReader lines(bytes.readAt(piece.start, piece.read - piece.start, own.buffer()), *translation,
                             linesBefore);
            State after;
            linesBefore +=
                own.split(lines, piece.start, piece.start, std::move(before), true, nullptr,
                          piece.last ? std::nullopt : std::optional(piece.end), &after, makeAndStore);
            before = std::move(after);
        }
        const bool last = piece.last;
        handovers.giveBack(std::move(piece));
        if (last)
            return true;
    }
}

} // namespace Engine
