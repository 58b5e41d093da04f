// CommandLine: a Windows-style argument text split into an argument vector by
// the Windows rules, so that a program started here gets the arguments a
// Windows program would; nothing here runs a shell. Pure text, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments of a parameter text (the program name not included): blanks
// and tabs separate arguments outside quotes; 2n backslashes before a quote
// give n backslashes and the quote opens or closes quoting; 2n+1 give n and a
// literal quote; "" inside quotes is a literal quote; other backslashes are
// literal. An empty quoted argument ("") is kept.
std::vector<std::string> KvSplitWindowsArguments(std::string_view text);
// A whole command line: the program name follows its own rule (quoted up to
// the next quote, without escapes, else up to the first blank), then the
// arguments as above.
std::vector<std::string> KvSplitWindowsCommandLine(std::string_view text);
