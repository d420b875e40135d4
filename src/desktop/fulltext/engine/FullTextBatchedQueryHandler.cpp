/*
 * Moves queries through two containers. AddTask queues them in m_waiting, CheckTasks turns the
 * front of that queue into a batch in m_batches, and DownloadComplete files the reply there under
 * the batch's id. The engines get the reply only when a later CheckTasks finds the batch complete,
 * so the owner has to keep calling it. Tasks hold plain engine pointers that are followed here, so
 * an engine must outlive its entries; RemoveTasksForSink takes them out.
 */
#include "desktop/fulltext/engine/FullTextBatchedQueryHandler.h"

#include "desktop/fulltext/engine/FindFullTextEngine.h"

#include <set>

namespace {

constexpr int kBatchIds = 0x3fff;

} // namespace

void CFullTextBatchedQueryHandler::AddTask(CFindFullTextEngine* engine, int queryType,
                                           const std::wstring& key, const std::wstring& subquery)
{
    m_waiting.push_back({engine, queryType, key, subquery});
}

bool CFullTextBatchedQueryHandler::CheckTasks()
{
    // Kept in a variable so that CheckNewTasks runs in any case; with the two calls joined by ||
    // in this order, a finished batch would keep a new one from starting.
    const bool finished = CheckFinishedTasks();
    return CheckNewTasks() || finished;
}

double CFullTextBatchedQueryHandler::FirstOpensIn() const
{
    if (m_waiting.empty())
        return -1;
    const BatchableTask& first = m_waiting.front();
    return first.engine->BatchHostOpensIn(first.queryType);
}

bool CFullTextBatchedQueryHandler::CheckNewTasks()
{
    if (m_waiting.empty())
        return false;
    const BatchableTask& first = m_waiting.front();
    if (!first.engine->CanPerformDownloadForBatchHandler(first.queryType))
        return false;
    m_lastBatchId = (m_lastBatchId + 1) % kBatchIds;
    const auto [entry, added] = m_batches.try_emplace(m_lastBatchId);
    // The ids have come round and this one's old batch is still there. The queries stay queued,
    // and the next call tries the next id.
    if (!added)
        return false;
    BatchedTasks& batch = entry->second;
    batch.id = m_lastBatchId;
    // Copied before FillBatch, which erases from m_waiting and so leaves `first` dangling.
    batch.queryType = first.queryType;
    FillBatch(batch);
    std::vector<std::wstring> subqueries;
    for (const BatchableTask& task : batch.tasks)
        subqueries.push_back(task.subquery);
    batch.tasks.front().engine->PerformDownloadForBatchHandler(subqueries, batch.queryType, batch.id);
    return true;
}

void CFullTextBatchedQueryHandler::FillBatch(BatchedTasks& batch)
{
    // A search by citation data answers with the ids of all the batch's records together, which can't be told
    // apart; each goes alone.
    const int size = batch.queryType == CFindFullTextEngine::kPubMedPlainReply ? 1 : m_batchSize;
    std::set<std::wstring> keys;
    for (auto task = m_waiting.begin();
         task != m_waiting.end() && static_cast<int>(batch.tasks.size()) < size;) {
        // Queries of another type, or with a key that the batch already has, keep their place for
        // a later batch: with size 3 and the keys A, A, B, this batch takes A and B, and the
        // second A waits. The front task passes both tests, so a batch is never empty.
        if (task->queryType != batch.queryType || !keys.insert(task->key).second) {
            ++task;
            continue;
        }
        batch.tasks.push_back(*task);
        task = m_waiting.erase(task);
    }
}

bool CFullTextBatchedQueryHandler::CheckFinishedTasks()
{
    for (auto entry = m_batches.begin(); entry != m_batches.end(); ++entry) {
        if (!entry->second.complete)
            continue;
        // Moved out and erased before the engines are called, and the loop ends after this batch,
        // so changes that they make to m_batches can't upset the iterator or the reply being read.
        const BatchedTasks batch = std::move(entry->second);
        m_batches.erase(entry);
        for (const BatchableTask& task : batch.tasks)
            task.engine->ReceiveDownloadFromBatchHandler(batch.data, batch.url, batch.contentType,
                                                         batch.fileName);
        return true;
    }
    return false;
}

void CFullTextBatchedQueryHandler::DownloadComplete(std::string data, const std::wstring& url,
                                                    const std::wstring& contentType,
                                                    const std::wstring& fileName, int batchId)
{
    const auto found = m_batches.find(batchId);
    if (found == m_batches.end())
        return;
    BatchedTasks& batch = found->second;
    batch.data = std::move(data);
    batch.url = url;
    batch.contentType = contentType;
    batch.fileName = fileName;
    batch.complete = true;
}

void CFullTextBatchedQueryHandler::RemoveTasksForSink(const IFindFullTextRecSink* sink)
{
    if (!sink) {
        m_waiting.clear();
        m_batches.clear();
        return;
    }
    std::erase_if(m_waiting, [&](const BatchableTask& task) { return task.engine->GetRecSink() == sink; });
    // Every batch is dissolved, finished or not. Tasks of other sinks go to the end of the queue
    // to be sent again under a new id, and a reply to an old id finds no batch and is dropped.
    for (const auto& [id, batch] : m_batches) {
        for (const BatchableTask& task : batch.tasks) {
            if (task.engine->GetRecSink() != sink)
                m_waiting.push_back(task);
        }
    }
    m_batches.clear();
}
