/*
 * Saves a window's geometry and show command under the current user's registry key and restores
 * them. ProfileKey builds the path for both directions, so the application name, section and entry
 * must be the same at load as at save. Loading needs only the geometry; a missing show command
 * counts as normal.
 */
#include "CXTWindowPos.h"

#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>

#include <QCoreApplication>
#include <QWidget>

namespace {

constexpr DWORD kShowNormal = 1;
constexpr DWORD kShowMaximized = 3;

} // namespace

CString CXTWindowPos::ProfileKey(const CString& section)
{
    QString program = QCoreApplication::applicationName();
    // A backslash separates key levels, so a name such as "a\b" would add one; it becomes "ab".
    program.remove(QLatin1Char('\\'));
    return CString("Software\\Velmora\\Omnivell for Windows\\") + CString(fromQString(program)) + "\\" + section;
}

bool CXTWindowPos::LoadWindowPos(QWidget* window, int* showCommand, const CString& section, const CString& entry)
{
    if (!window)
        return false;
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKey(section).GetString(), 0, KEY_READ, key.out()) != 0)
        return false;
    DWORD type = 0, size = 0;
    QByteArray geometry;
    // The first query passes no buffer and learns only type and size, so the buffer is sized after
    // the value proves to be non-empty binary data.
    bool ok = RegQueryValueExA(key.get(), entry.GetString(), nullptr, &type, nullptr, &size) == 0 && type == REG_BINARY &&
              size > 0;
    if (ok) {
        geometry.resize(qsizetype(size));
        ok = RegQueryValueExA(key.get(), entry.GetString(), nullptr, &type, reinterpret_cast<LPBYTE>(geometry.data()), &size) == 0;
    }
    DWORD show = kShowNormal, showSize = sizeof show;
    const CString showName = entry + "ShowCmd";
    if (RegQueryValueExA(key.get(), showName.GetString(), nullptr, &type, reinterpret_cast<LPBYTE>(&show), &showSize) != 0 ||
        type != REG_DWORD)
        show = kShowNormal;
    // showCommand is written only after the geometry is accepted, so a failed load leaves the
    // caller's value alone.
    if (!ok || !window->restoreGeometry(geometry))
        return false;
    if (showCommand)
        *showCommand = int(show);
    return true;
}

bool CXTWindowPos::SaveWindowPos(QWidget* window, const CString& section, const CString& entry)
{
    if (!window)
        return false;
    CRegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKey(section).GetString(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(),
                        nullptr) != 0)
        return false;
    const QByteArray geometry = window->saveGeometry();
    // Only these two states are kept: a window minimized from its normal size is stored as 1.
    const DWORD show = window->isMaximized() ? kShowMaximized : kShowNormal;
    const CString showName = entry + "ShowCmd";
    // The show command is written only once the geometry has been stored.
    const bool ok = RegSetValueExA(key.get(), entry.GetString(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(geometry.constData()),
                                   DWORD(geometry.size())) == 0 &&
                    RegSetValueExA(key.get(), showName.GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&show),
                                   sizeof show) == 0;
    return ok;
}
