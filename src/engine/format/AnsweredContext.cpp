/*
 * Answers a formatter from two maps of known answers and notes each unknown question, giving an
 * empty string meanwhile. answerNoted() puts the noted questions to the user's context and fills
 * the maps, so the next pass finds them. Maps and sets have no lock here: formatting and
 * answerNoted() must not overlap.
 */
#include "engine/format/AnsweredContext.h"

namespace Engine {

AnsweredContext::AnsweredContext(FormatContext user, std::span<const QMRecord> records)
    : m_user(std::move(user))
{
    // Without a typeName function nothing is noted, since answerNoted() would call an empty
    // std::function and throw.
    for (const QMRecord& record : m_user.typeName ? records : std::span<const QMRecord>())
        m_notedTypes.insert(record.GetReferenceType());
    answerNoted();
}

FormatContext AnsweredContext::context()
{
    FormatContext context{.mergeDuplicates = m_user.mergeDuplicates,
                          .authorStopWords = m_user.authorStopWords,
                          .titleStopWords = m_user.titleStopWords,
                          .changeCaseWords = m_user.changeCaseWords};
    // The formatter gets a function only where the user's context has one, so it still sees which
    // are absent.
    if (m_user.typeName) {
        context.typeName = [this](RefType type) {
            const auto known = m_typeNames.find(type);
            if (known != m_typeNames.end())
                return known->second;
            m_notedTypes.insert(type);
            return std::wstring();
        };
    }
    if (m_user.journalName) {
        context.journalName = [this](int record, const std::wstring& journal, Orvane::JournalFormat format) {
            JournalQuestion question{record, journal, format};
            const auto known = m_journalNames.find(question);
            if (known != m_journalNames.end())
                return known->second;
            m_notedJournals.insert(std::move(question));
            return std::wstring();
        };
    }
    return context;
}

void AnsweredContext::answerNoted()
{
    for (const RefType type : m_notedTypes)
        m_typeNames[type] = m_user.typeName(type);
    for (const auto& [record, journal, format] : m_notedJournals)
        m_journalNames[{record, journal, format}] = m_user.journalName(record, journal, format);
    // Cleared last: if a question throws, all of them stay noted.
    m_notedTypes.clear();
    m_notedJournals.clear();
}

} // namespace Engine
