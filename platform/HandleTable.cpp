// CHandleTable: token -> entry map and widget -> token map under one mutex.
// Widgets are watched through QPointer and their destroyed() signal.
#include "HandleTable.h"

#include <QPointer>
#include <QWidget>

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr std::uint32_t kFirstToken = 0x10000;

struct Entry {
    bool isWindow = false;
    QPointer<QWidget> widget;            // windows
    QWidget* widgetAddress = nullptr;    // the key in the widget map
    QMetaObject::Connection watch;       // windows: destroyed() -> release
    void* object = nullptr;              // objects
    std::string typeName;                // objects: type_info name it was registered as (copied: a module may go)
};

} // namespace

class CHandleTable::CImp {
public:
    // 0 when the 32-bit space is used up: a token is never given twice.
    std::uint32_t nextToken()
    {
        if (m_next == 0)
            return 0;
        const std::uint32_t token = m_next;
        m_next = m_next == 0xFFFFFFFFu ? 0 : m_next + 1;
        return token;
    }

    // Called with m_mutex held.
    void eraseLocked(std::uint32_t token)
    {
        auto it = m_entries.find(token);
        if (it == m_entries.end())
            return;
        if (it->second.isWindow) {
            auto w = m_byWidget.find(it->second.widgetAddress);
            if (w != m_byWidget.end() && w->second == token)
                m_byWidget.erase(w);
            QObject::disconnect(it->second.watch);
        }
        m_entries.erase(it);
    }

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, Entry> m_entries;
    std::unordered_map<QWidget*, std::uint32_t> m_byWidget;
    std::uint32_t m_next = kFirstToken;
};

CHandleTable& CHandleTable::instance()
{
    // Owned by the platform library for the whole process and never destroyed:
    // widgets may die (and report here) during static destruction.
    static CHandleTable* s_table = new CHandleTable;
    return *s_table;
}

CHandleTable::CHandleTable() : m_imp(std::make_unique<CImp>()) {}
CHandleTable::~CHandleTable() = default;

std::uint32_t CHandleTable::windowHandle(QWidget* widget)
{
    if (!widget)
        return 0;
    std::lock_guard lock(m_imp->m_mutex);
    auto known = m_imp->m_byWidget.find(widget);
    if (known != m_imp->m_byWidget.end()) {
        const auto entry = m_imp->m_entries.find(known->second);
        if (entry != m_imp->m_entries.end() && entry->second.widget.data() == widget)
            return known->second;
        // A dead widget's address came back for a new one: it gets a new handle.
        m_imp->eraseLocked(known->second);
    }
    const std::uint32_t token = m_imp->nextToken();
    if (token == 0)
        return 0;
    Entry entry;
    entry.isWindow = true;
    entry.widget = widget;
    entry.widgetAddress = widget;
    // destroyed() runs inside ~QObject; the slot only touches the table.
    entry.watch = QObject::connect(widget, &QObject::destroyed, [token] { CHandleTable::instance().release(token); });
    m_imp->m_entries.emplace(token, std::move(entry));
    m_imp->m_byWidget[widget] = token;
    return token;
}

QWidget* CHandleTable::window(std::uint32_t handle) const
{
    std::lock_guard lock(m_imp->m_mutex);
    const auto it = m_imp->m_entries.find(handle);
    if (it == m_imp->m_entries.end() || !it->second.isWindow)
        return nullptr;
    return it->second.widget.data();
}

std::uint32_t CHandleTable::_registerObject(void* object, const char* typeName)
{
    if (!object)
        return 0;
    std::lock_guard lock(m_imp->m_mutex);
    const std::uint32_t token = m_imp->nextToken();
    if (token == 0)
        return 0;
    Entry entry;
    entry.object = object;
    entry.typeName = typeName;
    m_imp->m_entries.emplace(token, std::move(entry));
    return token;
}

void* CHandleTable::_resolveObject(std::uint32_t token, const char* typeName) const
{
    std::lock_guard lock(m_imp->m_mutex);
    const auto it = m_imp->m_entries.find(token);
    // Compared as text: one type's type_info name is one string but not always one pointer across libraries.
    if (it == m_imp->m_entries.end() || it->second.isWindow || it->second.typeName != typeName)
        return nullptr;
    return it->second.object;
}

void CHandleTable::release(std::uint32_t token)
{
    std::lock_guard lock(m_imp->m_mutex);
    m_imp->eraseLocked(token);
}
