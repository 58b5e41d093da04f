// ShellServiceRules: the text rules behind the shell service's members, kept
// apart from the dialogs and the system so they can be tested alone: file
// dialog filters and the saved path's extension, environment strings, URL
// parts, printer names and the user's default-printer file. Pure functions
// (the printer file is written atomically); any thread.
#pragma once

#include <WinTypes.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DialogFilter {
    std::u16string description;
    std::u16string pattern; // as given: "*.txt", "*.txt;*.md", "*.*"
};

// "Text|*.txt|All|*.*" read in pairs; empty texts between two "|" are dropped,
// a description without its pattern is left out.
std::vector<DialogFilter> parseDialogFilters(std::u16string_view masked);
// The filter as a file dialog shows it: "Text (*.txt *.md)".
std::u16string dialogFilterText(const DialogFilter& filter);

// The path a save dialog answers: with a filter whose pattern is one "*.ext"
// (no other wildcard, one extension) the chosen name gets that extension in
// place of the one typed; with any other pattern the typed name stays as it
// is; without filters the typed extension stays and defExt is added to a name
// that has none.
std::string savePathFor(const std::string& chosen, std::optional<std::u16string> filterPattern,
                        std::u16string_view defExt);

// %NAME% replaced by the variable's value; unknown names, a lone "%" and "%%"
// stay as they are.
std::u16string expandEnvironmentText(std::u16string_view text);

// tagEUrlPart: host, password, port, query (without "?"), scheme, user; any
// other value is the host. nullopt when the text is no URL.
std::optional<std::u16string> urlPartOf(std::u16string_view url, LONG part);

// A printer name the print system can take as it is: not empty, no blank, no
// control character, no "/" or "#".
bool isAcceptablePrinterName(std::u16string_view name);

// Makes name the "Default" line of a CUPS lpoptions file, keeping its other
// lines; written atomically. False when it cannot be written.
bool writeDefaultPrinterFile(const std::string& lpoptionsPath, const std::string& name);
