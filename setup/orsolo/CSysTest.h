// CSysTest: one of the installer's system tests: it runs once (from
// EntryPoint0), keeps its verdict for the process's life and draws it on the
// results page (page 23): the pass or fail icon on its result control and,
// for a test that has one, its warning text shown only on failure. Every
// step is written to the install log. User-interface thread.
#pragma once

class QWidget;

class CSysTest {
public:
    CSysTest(int resultControl, int warningControl) : m_resultControl(resultControl), m_warningControl(warningControl) {}
    virtual ~CSysTest() = default;
    CSysTest(const CSysTest&) = delete; // one object per test, kept by the plug-in
    CSysTest& operator=(const CSysTest&) = delete;

    // Runs the test, keeps and answers the verdict.
    bool execute()
    {
        m_isPassed = run();
        return m_isPassed;
    }
    // Draws the verdict on the results page.
    virtual void showResult(QWidget* page);

    bool isPassed() const { return m_isPassed; }
    int resultControl() const { return m_resultControl; }
    int warningControl() const { return m_warningControl; }

    // The icons of a passed (resource 103) and a failed (102) test.
    static constexpr int kPassedIcon = 103;
    static constexpr int kFailedIcon = 102;
    static constexpr int kNoWarning = -1;

protected:
    virtual bool run() = 0;

private:
    bool m_isPassed = false;
    const int m_resultControl;
    const int m_warningControl;
};
