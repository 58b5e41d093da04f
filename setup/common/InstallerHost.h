// InstallerHost: the table of function pointers that the installer engine
// (here kvsetup-host) hands to the plug-in's AdvancedEntry. The plug-in calls
// three entries, by index, without the table pointer; the table lives as long
// as the process. Names are ANSI (UTF-8 here) with their angle brackets;
// GetVariable answers UTF-8 text owned by the host (never null: "" for a
// variable the engine does not hold).
#pragma once

#include <common/SetupPage.h>

#include <cstddef>
#include <cstdint>

using InstallerEntry = void (*)();
using InstallerGetVariable = const char* (*)(const char* name);
using InstallerSetVariable = void (*)(const char* name, const char* value);
using InstallerSetFlag = void (*)(const char* name, std::int32_t value);

// The engine's 32-bit table offsets 0x28, 0x30 and 0x34 as entry indexes.
inline constexpr std::size_t kGetVariableEntry = 0x28 / 4;
inline constexpr std::size_t kSetVariableEntry = 0x30 / 4;
inline constexpr std::size_t kSetFlagEntry = 0x34 / 4;
inline constexpr std::size_t kInstallerHostEntries = kSetFlagEntry + 1;

struct InstallerHost {
    InstallerEntry entries[kInstallerHostEntries] = {};
};

// The plug-in's exports, as the engine looks them up.
extern "C" {
using AdvancedEntryFn = int (*)(InstallerHost* table);
using EntryPoint0Fn = int (*)(int, int);
using OnMessageFn = int (*)(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber);
}
inline constexpr const char* kAdvancedEntryName = "AdvancedEntry";
inline constexpr const char* kEntryPoint0Name = "EntryPoint0";
inline constexpr const char* kOnMessageName = "OnMessage";

// Installer variables the plug-in names.
namespace installer_vars {
inline constexpr const char* kDlgTitle = "<DlgTitle>";
inline constexpr const char* kDlgAppName = "<DlgAppName>";
inline constexpr const char* kInstallationProblem = "<installation_problem>";
inline constexpr const char* kInstallationProblemText = "<installation_problem_text>";
inline constexpr const char* kDlgPlatform = "<DlgPlatform>";
inline constexpr const char* kResourceDir = "<ResourceDir>";
inline constexpr const char* kSystemDir = "<SystemDir>";
inline constexpr const char* kLanguage = "<LANGUAGE>";
inline constexpr const char* kSystemOk = "<SYSTEM_OK>";
// the runtime package command (words; "%r" becomes <ResourceDir>); none: nothing to install
inline constexpr const char* kRuntimePackage = "<RuntimePackage>";
// set to 1 when the language and the components were stored and registered, else 0
inline constexpr const char* kLanguageStored = "<LANGUAGE_STORED>";
inline constexpr const char* kComponentsRegistered = "<COMPONENTS_REGISTERED>";
} // namespace installer_vars
