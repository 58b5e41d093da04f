// CInstallerHost: dlopen of the plug-in and the process-wide table.
#include "CInstallerHost.h"

#include <KnownFolders.h>

#include <dlfcn.h>

namespace {

// Connects the plug-in's C entry points with a host object. Calls to the plug-in go through three
// function pointers found by loadPlugin; calls back from it arrive at plain functions in a table,
// which carry no object and so reach the variables through this pointer. loadPlugin has to succeed
// before the entry calls do anything, since they answer 0 until then.
CInstallerHost* s_current = nullptr; // the host the table serves (user-interface thread)

const char* tableGetVariable(const char* name)
{
    if (!s_current || !name)
        return "";
    return s_current->variables().get(name);
}

void tableSetVariable(const char* name, const char* value)
{
    // A null value is stored as an empty text, because a std::string cannot be built from null.
    if (s_current && name)
        s_current->variables().set(name, value ? value : "");
}

void tableSetFlag(const char* name, std::int32_t value)
{
    if (s_current && name)
        s_current->variables().setFlag(name, value);
}

InstallerHost& s_table()
{
    // lives for the process: the plug-in keeps the pointer
    static InstallerHost table = [] {
        InstallerHost made;
        // The entries share one function pointer type, so a caller has to cast each back to its
        // real signature before the call.
        made.entries[kGetVariableEntry] = reinterpret_cast<InstallerEntry>(&tableGetVariable);
        made.entries[kSetVariableEntry] = reinterpret_cast<InstallerEntry>(&tableSetVariable);
        made.entries[kSetFlagEntry] = reinterpret_cast<InstallerEntry>(&tableSetFlag);
        return made;
    }();
    return table;
}

} // namespace

// The host built last becomes the current one.
CInstallerHost::CInstallerHost(CInstallerVariables variables) : m_variables(std::move(variables)) { s_current = this; }

CInstallerHost::~CInstallerHost()
{
    // An older host that dies after a newer one was built must not cut the newer one off from the
    // table.
    if (s_current == this)
        s_current = nullptr;
}

std::string CInstallerHost::defaultPluginPath() { return knownFolderPath(KnownFolder::Program) + "/Orsolo.so"; }

bool CInstallerHost::loadPlugin(const std::string& path, std::string* error)
{
    // A bare file name would make dlopen search the system's library folders, so such names are
    // refused before the call.
    if (path.empty() || path.front() != '/') {
        if (error)
            *error = "the plug-in is named by an absolute path";
        return false;
    }
    // never unloaded: the plug-in's state and its threads live for the process
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = ::dlerror();
        return false;
    }
    m_advancedEntry = reinterpret_cast<AdvancedEntryFn>(::dlsym(library, kAdvancedEntryName));
    m_entryPoint0 = reinterpret_cast<EntryPoint0Fn>(::dlsym(library, kEntryPoint0Name));
    m_onMessage = reinterpret_cast<OnMessageFn>(::dlsym(library, kOnMessageName));
    // All three or none: a partial set is cleared, so no later call reaches a library that lacks
    // one of the entries.
    if (!m_advancedEntry || !m_entryPoint0 || !m_onMessage) {
        m_advancedEntry = nullptr;
        m_entryPoint0 = nullptr;
        m_onMessage = nullptr;
        if (error)
            *error = "the library lacks the installer plug-in's entries";
        return false;
    }
    return true;
}

int CInstallerHost::advancedEntry()
{
    // Makes this host current again in case another was built since, as the plug-in may call the
    // table during its entry.
    s_current = this;
    return m_advancedEntry ? m_advancedEntry(&s_table()) : 0;
}

int CInstallerHost::entryPoint0() { return m_entryPoint0 ? m_entryPoint0(0, 0) : 0; }

int CInstallerHost::onMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber)
{
    return m_onMessage ? m_onMessage(page, message, wParam, lParam, pageNumber) : 0;
}
