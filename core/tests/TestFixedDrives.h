// Test processes that host the view or the program stand an empty folder in
// for the fixed drives: the cache updater would otherwise watch every folder of
// every volume in each of them, and a parallel test run would use up the user's
// inotify budget (watchers then fail in unrelated tests).
#pragma once

#include <CDriveChangesNotifier.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Made in the test's own temporary folder, which the test's tear-down removes.
inline void standInForTheFixedDrivesInTests()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kvdrives.XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        CDriveChangesNotifier::setFixedDrivesForTest(std::list<CString>{CString(pattern + "/")});
}
