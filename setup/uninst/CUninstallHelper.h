// CUninstallHelper: what KVUninst does at uninstallation: it asks every
// running main window of the program ("Korvane_MainFrame" endpoints) to
// close with command 180 (lParam 4745, the helper's mark), waits for each
// process to end, and then removes the per-user data folder "Korvane" below
// the local application data. Every wait has a time-out; an instance that
// does not answer or does not end is reported and the data is kept, since a
// running instance would write it again. The removal never follows a link
// (a link is removed as itself) and makes read-only entries removable. One
// thread; blocks at most the time-outs.
#pragma once

#include <string>
#include <vector>

class CUninstallHelper {
public:
    struct Options {
        int replyTimeoutMs = 5000; // for an instance to take the command
        int endTimeoutMs = 30000;  // for it to save and end afterwards
    };
    struct Report {
        int instancesClosed = 0;
        std::vector<std::string> problems; // what went wrong, one sentence each
        bool isDataRemoved = false;
        bool isSuccess() const { return problems.empty(); }
    };

    CUninstallHelper() = default;
    explicit CUninstallHelper(Options options) : m_options(options) {}

    Report run() const;

    static constexpr const char* kMainWindowClass = "Korvane_MainFrame";
    static constexpr unsigned kCloseCommand = 180;
    static constexpr unsigned kHelperMark = 4745;
    // The per-user data folder ("" without a local application-data folder).
    static std::string dataFolder();

private:
    void _closeInstances(Report& report) const;
    void _removeData(Report& report) const;

    Options m_options;
};
