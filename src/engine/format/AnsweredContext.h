#pragma once

#include "engine/format/FormatRequest.h"

#include <map>
#include <set>
#include <tuple>

namespace Engine {

// The user's context for a formatter on another thread. What the user's context answers comes from the
// libraries and the engine's services, which only the main thread may ask; so the formatter is answered from
// what was asked of it there before, and what it asks that wasn't is noted, to be asked there before the
// request is formatted again. A request formatted twice so is formatted as the user's context would have it.
class AnsweredContext {
public:
    // On the main thread; the types of the records are asked at once.
    AnsweredContext(FormatContext user, std::span<const QMRecord> records);
    AnsweredContext(const AnsweredContext&) = delete;
    AnsweredContext& operator=(const AnsweredContext&) = delete;

    // For the formatter, on one thread at a time; it answers while this lives.
    FormatContext context();
    // Whether the formatter asked what wasn't answered.
    bool hasNoted() const { return !m_notedTypes.empty() || !m_notedJournals.empty(); }
    // Asks the user's context the noted questions, on the main thread.
    void answerNoted();

private:
    using JournalQuestion = std::tuple<int, std::wstring, Orvane::JournalFormat>;

    FormatContext m_user;
    std::map<RefType, std::wstring> m_typeNames;
    std::map<JournalQuestion, std::wstring> m_journalNames;
    std::set<RefType> m_notedTypes;
    std::set<JournalQuestion> m_notedJournals;
};

} // namespace Engine
