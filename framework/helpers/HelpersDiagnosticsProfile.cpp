// The helpers library's diagnostics profile: its log is the program's
// ("Korvane.log") and its debug switch the program's key. Takes the place of
// the framework services' default in the diagnostics helpers it links.
#include <shared/OmnivellDiagnostics.h>

const OmnivellDiagnosticsProfile& OmnivellDiagnosticsProfileOfLibrary()
{
    return kHelpersDiagnostics;
}
