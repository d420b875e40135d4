#pragma once

#include <map>
#include <string>
#include <vector>

class CFindFullTextEngine;
class IFindFullTextRecSink;

// Sends the PubMed queries of several records as one request: one engine of a batch downloads it, and each
// engine of the batch then reads the same reply.
class CFullTextBatchedQueryHandler {
public:
    void SetBatchSize(int size) { m_batchSize = size > 0 ? size : 1; }
    void AddTask(CFindFullTextEngine* engine, int queryType, const std::wstring& key,
                 const std::wstring& subquery);
    // Hands out one finished batch and starts one new one; true when something happened.
    bool CheckTasks();
    void DownloadComplete(std::string data, const std::wstring& url, const std::wstring& contentType,
                          const std::wstring& fileName, int batchId);
    // Null for all.
    void RemoveTasksForSink(const IFindFullTextRecSink* sink);
    bool HasWaitingTasks() const { return !m_waiting.empty(); }
    // Seconds until the first waiting query may be sent; negative when none waits.
    double FirstOpensIn() const;

private:
    struct BatchableTask {
        CFindFullTextEngine* engine;
        int queryType;
        std::wstring key, subquery;
    };
    struct BatchedTasks {
        int id = 0, queryType = 0;
        std::vector<BatchableTask> tasks;
        std::string data;
        std::wstring url, contentType, fileName;
        bool complete = false;
    };

    bool CheckFinishedTasks();
    bool CheckNewTasks();
    void FillBatch(BatchedTasks& batch);

    int m_batchSize = 1;
    int m_lastBatchId = 0;
    std::vector<BatchableTask> m_waiting;
    std::map<int, BatchedTasks> m_batches;
};
