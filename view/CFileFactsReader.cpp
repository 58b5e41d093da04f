#include "CFileFactsReader.h"

#include <DirIterator.h>
#include <FileTime.h>
#include <PathRules.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

CAnalyzeManager::CEntryFacts readFacts(std::string path)
{
    PathRules::removeTrailingSeparator(path); // the entry itself, not what a link leads to
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0)
        return {};
    CAnalyzeManager::CEntryFacts facts;
    facts.m_attributes = S_ISDIR(info.stx_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
    if (S_ISLNK(info.stx_mode))
        facts.m_attributes = kFileAttributeReparsePoint;
    facts.m_writeTime = fileTimeToU64(fileTimeFromStatx(info.stx_mtime));
    facts.m_creationTime = (info.stx_mask & STATX_BTIME) ? fileTimeToU64(fileTimeFromStatx(info.stx_btime))
                                                          : facts.m_writeTime;
    return facts;
}

} // namespace

CFileFactsReader::CFileFactsReader(CAnswersHandler onAnswers) : m_onAnswers(std::move(onAnswers)) {}

CFileFactsReader::~CFileFactsReader()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_isStopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CFileFactsReader::ask(int ticket, const CString& path)
{
    bool isWaiting = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // the worker waits only with nothing queued and nothing in hand: a
        // sort asking 100,000 times wakes it once, not 100,000 times
        isWaiting = m_queue.empty() && !m_isReading;
        m_queue.emplace_back(ticket, path.str());
        if (!m_worker.joinable())
            m_worker = std::thread([this] { _run(); });
    }
    if (isWaiting)
        m_wake.notify_one();
}

void CFileFactsReader::forget()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
    m_ready.clear();
    ++m_generation; // what the worker holds is dropped when it comes back
}

void CFileFactsReader::_run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_isStopping || !m_queue.empty(); });
        if (m_isStopping)
            return;
        const unsigned generation = m_generation;
        std::vector<std::pair<int, std::string>> batch;
        while (!m_queue.empty() && batch.size() < kBatchSize) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_isReading = true;
        lock.unlock();
        std::vector<CAnswer> answers;
        answers.reserve(batch.size());
        for (const auto& [ticket, path] : batch)
            answers.push_back(CAnswer{ticket, readFacts(path)});
        lock.lock();
        m_isReading = false;
        if (generation != m_generation || m_isStopping)
            continue; // the list was filled anew meanwhile
        m_ready.insert(m_ready.end(), answers.begin(), answers.end());
        if (!m_isDeliveryPosted) {
            // one call on its way at a time: what is read before it runs goes with it
            m_isDeliveryPosted = true;
            // dropped by Qt when this reader is gone first
            QMetaObject::invokeMethod(this, [this] { _deliver(); }, Qt::QueuedConnection);
        }
    }
}

void CFileFactsReader::_deliver()
{
    std::vector<CAnswer> answers;
    bool idle = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_isDeliveryPosted = false;
        answers.swap(m_ready);
        idle = m_queue.empty() && !m_isReading;
    }
    if (!answers.empty() && m_onAnswers)
        m_onAnswers(answers, idle);
}
