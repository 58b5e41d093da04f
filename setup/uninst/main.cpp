// KVUninst: run by the uninstaller; takes no arguments and shows nothing.
// Closes the running instances of the program and removes the per-user data
// (CUninstallHelper); what went wrong is written to standard error. Exit code
// 0 on success, 1 otherwise.
#include "CUninstallHelper.h"

#include <cstdio>

int main()
{
    const CUninstallHelper::Report report = CUninstallHelper().run();
    for (const std::string& problem : report.problems)
        std::fprintf(stderr, "KVUninst: %s\n", problem.c_str());
    return report.isSuccess() ? 0 : 1;
}
