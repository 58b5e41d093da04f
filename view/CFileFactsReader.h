// CFileFactsReader: what a results list shows of its entries and the scan data
// leaves open (a tree answered from the scan cache keeps no times), read with
// statx on a worker thread of the reader's own and handed back on the
// user-interface thread in batches, so that no list touches the file system
// while it draws or sorts. Whatever the worker has read by the time the
// user-interface thread comes round is handed over in one call: however many
// batches were read meanwhile, a list busy for a while (a sort asking for
// 100,000 times) gets one call, not one per batch. Owned by its list; asks
// made before forget() are never answered. Lives on the user-interface
// thread; the worker starts with the first ask and is joined by the destructor.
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
    // Receives what was read since the last call; idle: every ask made so far
    // is answered (nothing is waiting or being read).
    using CAnswersHandler = std::function<void(const std::vector<CAnswer>& answers, bool idle)>;

    explicit CFileFactsReader(CAnswersHandler onAnswers);
    ~CFileFactsReader() override;
    CFileFactsReader(const CFileFactsReader&) = delete;
    CFileFactsReader& operator=(const CFileFactsReader&) = delete;

    void ask(int ticket, const CString& path);
    // Drops every ask not yet answered (a new fill of the list).
    void forget();

    // The worker reads at most this many asks before it hands them over.
    static constexpr std::size_t kBatchSize = 512;

private:
    void _run();
    // On the user-interface thread: hands over what is ready.
    void _deliver();

    CAnswersHandler m_onAnswers;
    mutable std::mutex m_lock; // guards what follows up to the thread
    std::condition_variable m_wake;
    std::deque<std::pair<int, std::string>> m_queue;
    std::vector<CAnswer> m_ready;    // read, not handed over yet
    bool m_isReading = false;        // the worker holds a batch taken from the queue
    bool m_isDeliveryPosted = false; // a _deliver call is on its way to the user-interface thread
    unsigned m_generation = 0;
    bool m_isStopping = false;
    std::thread m_worker;
};
