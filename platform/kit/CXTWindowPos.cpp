#include "CXTWindowPos.h"

#include <Registry.h>
#include <RegistryKey.h>
#include <TextConv.h>

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

constexpr DWORD kShowNormal = 1;
constexpr DWORD kShowMaximized = 3;

// The REG_BINARY value's bytes; empty when it is missing, of another type or unreadable.
QByteArray readBinary(HKEY key, const CString& name)
{
    DWORD type = 0, size = 0;
    QByteArray data;
    if (RegQueryValueExA(key, name.GetString(), nullptr, &type, nullptr, &size) != 0 || type != REG_BINARY || !size)
        return data;
    data.resize(qsizetype(size));
    if (RegQueryValueExA(key, name.GetString(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) != 0)
        data.clear();
    else
        data.resize(qsizetype(size));
    return data;
}

// The REG_DWORD value, or fallback when it is missing or of another type.
DWORD readDword(HKEY key, const CString& name, DWORD fallback)
{
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(key, name.GetString(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != 0 ||
        type != REG_DWORD)
        return fallback;
    return value;
}

bool writeBinary(HKEY key, const CString& name, const QByteArray& data)
{
    return RegSetValueExA(key, name.GetString(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.constData()),
                          DWORD(data.size())) == 0;
}

bool writeDword(HKEY key, const CString& name, DWORD value)
{
    return RegSetValueExA(key, name.GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == 0;
}

} // namespace

CXTWindowPos::CXTWindowPos(CString key, CString entry, CString scaleEntry)
    : m_key(std::move(key)), m_entry(std::move(entry)), m_scaleEntry(std::move(scaleEntry))
{
}

CString CXTWindowPos::ProfileKey(const CString& section)
{
    QString program = QCoreApplication::applicationName();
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
    const QByteArray geometry = readBinary(key.get(), entry);
    const DWORD show = readDword(key.get(), entry + "ShowCmd", kShowNormal);
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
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
    const DWORD show = window->isMaximized() ? kShowMaximized : kShowNormal;
    return writeBinary(key.get(), entry, window->saveGeometry()) && writeDword(key.get(), entry + "ShowCmd", show);
}

bool CXTWindowPos::SavePlacement(QWidget* window) const
{
    if (!window || m_key.IsEmpty())
        return false;
    CRegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_key.GetString(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(), nullptr) != 0)
        return false;
    const DWORD scale = DWORD(window->devicePixelRatioF() * 100.0 + 0.5);
    const bool geometryWritten = writeBinary(key.get(), m_entry, window->saveGeometry());
    return writeDword(key.get(), m_scaleEntry, scale) && geometryWritten;
}

bool CXTWindowPos::RestorePlacement(QWidget* window, int* scalePercent) const
{
    if (scalePercent)
        *scalePercent = 0;
    if (!window || m_key.IsEmpty())
        return false;
    CRegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_key.GetString(), 0, KEY_READ, key.out()) != 0)
        return false;
    const QByteArray geometry = readBinary(key.get(), m_entry);
    if (scalePercent)
        *scalePercent = int(readDword(key.get(), m_scaleEntry, 0)); // 0: saved before the scale was kept
    return !geometry.isEmpty() && window->restoreGeometry(geometry);
}

void CXTWindowPos::PlaceWindow(QWidget* window, const QList<QRect>& screens, int scalePercent) const
{
    if (!window)
        return;
    int storedScale = 0;
    std::optional<QRect> stored;
    if (RestorePlacement(window, &storedScale))
        stored = QRect(window->pos(), window->size()); // the frame's position, the client's size
    const bool scaleChanged = storedScale != 0 && storedScale != scalePercent;
    const QRect placed = ChoosePlacement(stored, scaleChanged, screens);
    if (window->isMaximized() && stored && placed == *stored)
        return; // a maximised window keeps its normal geometry as restored
    window->resize(placed.size());
    window->move(placed.topLeft());
}

QRect CXTWindowPos::FirstStartPlacement(const QRect& available)
{
    const QSize size(available.width() / 2, available.height() / 2);
    return QRect(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                              (available.height() - size.height()) / 2),
                 size);
}

QRect CXTWindowPos::ChoosePlacement(const std::optional<QRect>& stored, bool scaleChanged, const QList<QRect>& screens)
{
    const QRect opening = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.front();
    if (!stored || stored->isEmpty())
        return FirstStartPlacement(opening);
    // the screen the stored placement meets most
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(*stored);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (!best)
        return FirstStartPlacement(opening); // off every screen
    const QRect first = FirstStartPlacement(*best);
    if (scaleChanged && (stored->width() < first.width() || stored->height() < first.height()))
        return first;
    // wholly on that screen: no larger than it, moved in from the edges it crosses
    QRect placed(stored->topLeft(), stored->size().boundedTo(best->size()));
    placed.moveLeft(std::clamp(placed.left(), best->left(), best->right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), best->top(), best->bottom() + 1 - placed.height()));
    return placed;
}
