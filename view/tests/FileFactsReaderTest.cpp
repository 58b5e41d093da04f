// The list's reader of file times: what it read while the user-interface
// thread was busy (a sort asking for every row's times) reaches the list in
// one call, told idle only once every ask is answered, so a date-sorted list
// sorts again once instead of once per batch the worker read. The worker's
// reads are counted through the test program's link seam (FileSystemCallSeam).
#include "CFileFactsReader.h"
#include "FileSystemCallSeam.h"
#include "ViewTestSupport.h"

#include <platform/tests/WaitUntil.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CCall {
    std::size_t answers = 0;
    bool idle = false;
};

class FileFactsReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureViewApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString() + "/files/";
        fs::create_directories(m_root);
    }

    std::vector<std::string> makeFiles(std::size_t count) const
    {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(m_root + "f" + std::to_string(i));
            std::ofstream(paths.back()) << "k";
        }
        return paths;
    }

    // Events handled until answers have come for that many asks (or a minute passed).
    void handleEventsUntilAnswered(std::size_t asks)
    {
        QElapsedTimer wait;
        wait.start();
        while (answered() < asks && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    std::size_t answered() const
    {
        std::size_t count = 0;
        for (const CCall& call : m_calls)
            count += call.answers;
        return count;
    }

    CFileFactsReader::CAnswersHandler recorder()
    {
        return [this](const std::vector<CFileFactsReader::CAnswer>& answers, bool idle) {
            m_calls.push_back({answers.size(), idle});
            for (const CFileFactsReader::CAnswer& answer : answers) {
                m_tickets.insert(answer.ticket);
                if (!answer.facts.m_writeTime)
                    ++m_undated;
            }
        };
    }

    QTemporaryDir m_dir;
    std::string m_root;
    std::vector<CCall> m_calls;
    std::multiset<int> m_tickets;
    int m_undated = 0;
};

} // namespace

TEST_F(FileFactsReaderTest, WhatIsReadWhileTheListIsBusyComesInOneCallAndIdleOnlyAtTheEnd)
{
    // more than three of the worker's batches
    const std::size_t asks = 3 * CFileFactsReader::kBatchSize + 1;
    const std::vector<std::string> paths = makeFiles(asks);
    FileSystemCallSeam::CStatxWatch reads(m_root);
    CFileFactsReader reader(recorder());
    for (std::size_t i = 0; i < asks; ++i)
        reader.ask(int(i), CString(paths[i]));
    // the user-interface thread stays busy until the worker has read the last path
    ASSERT_TRUE(waitUntil([&] { return std::size_t(reads.calls()) >= asks; }, 60000));
    handleEventsUntilAnswered(asks);

    ASSERT_EQ(answered(), asks);
    // the batches read before the list came round are handed over together;
    // only the last one may still have been in the worker's hands then
    EXPECT_LE(m_calls.size(), 2u);
    for (std::size_t i = 0; i + 1 < m_calls.size(); ++i)
        EXPECT_FALSE(m_calls[i].idle) << "call " << i << " said idle with the last batch still being read";
    EXPECT_TRUE(m_calls.back().idle);
    EXPECT_EQ(m_tickets.size(), asks);
    EXPECT_EQ(std::set<int>(m_tickets.begin(), m_tickets.end()).size(), asks) << "every ask answered once";
    EXPECT_EQ(m_undated, 0);
}

TEST_F(FileFactsReaderTest, AsksBeforeForgetAreNeverAnsweredAndLaterOnesAre)
{
    const std::vector<std::string> paths = makeFiles(CFileFactsReader::kBatchSize + 1);
    FileSystemCallSeam::CStatxWatch reads(m_root);
    CFileFactsReader reader(recorder());
    for (std::size_t i = 0; i < paths.size(); ++i)
        reader.ask(int(i), CString(paths[i]));
    // read, maybe on its way to this thread: gone with the list's new fill
    ASSERT_TRUE(waitUntil([&] { return std::size_t(reads.calls()) >= paths.size(); }, 60000));
    reader.forget();
    reader.ask(7000, CString(paths.front()));
    reader.ask(7001, CString(m_root + "missing"));
    handleEventsUntilAnswered(2);

    ASSERT_EQ(answered(), 2u);
    EXPECT_EQ(m_tickets, (std::multiset<int>{7000, 7001}));
    EXPECT_EQ(m_undated, 1) << "a path that cannot be read is answered with no times";
    EXPECT_TRUE(m_calls.back().idle);
}
