// CFileFactsReader: what a results list shows of its entries and the scan data
// leaves open (a tree answered from the scan cache keeps no times), read with
// statx on a worker thread of the reader's own and handed back on the
// user-interface thread in batches, so that no list touches the file system
// while it draws or sorts. Owned by its list; asks made before forget() are
// never answered. Lives on the user-interface thread; the worker starts with
// the first ask and is joined by the destructor.
#pragma once

#include <CAnalyzeManager.h>
#include <CString.h>

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFileFactsReader : public QObject {
public:
    struct CAnswer {
        int ticket = -1;                    // as asked (the list's record index)
        CAnalyzeManager::CEntryFacts facts; // all 0 when the entry could not be read
    };
    // Receives each batch; idle: nothing more is asked at the moment.
    using CAnswersHandler = std::function<void(const std::vector<CAnswer>& answers, bool idle)>;

    explicit CFileFactsReader(CAnswersHandler onAnswers);
    ~CFileFactsReader() override;
    CFileFactsReader(const CFileFactsReader&) = delete;
    CFileFactsReader& operator=(const CFileFactsReader&) = delete;

    void ask(int ticket, const CString& path);
    // Drops every ask not yet answered (a new fill of the list).
    void forget();

    // Batches are handed back at this size at the latest (and whenever the queue runs dry).
    static constexpr std::size_t kBatchSize = 512;

private:
    void _run();
    void _deliver(std::vector<CAnswer> answers, unsigned generation, bool idle);

    CAnswersHandler m_onAnswers;
    mutable std::mutex m_lock; // guards what follows up to the thread
    std::condition_variable m_wake;
    std::deque<std::pair<int, std::string>> m_queue;
    unsigned m_generation = 0;
    bool m_isStopping = false;
    std::thread m_worker;
};
