// TrelliqWindowTestSupport: what the address bar's window tests share: a scripted
// support object (segments, menus, texts; it records what the bar asks it to
// do), item collections, a drives menu, and the GUI application.
#pragma once

#include "ShellTestSupport.h"
#include "TrelliqInterfaces.h"

#include <shell/PopupMenu.h>

#include <QApplication>
#include <QString>

#include <com/Enumerators.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One menu item or collection: properties and children.
class CFakeItem : public CComObjectRoot, public IItemCollection {
public:
    // Both entries lead to the same object, since IItemData is reached through IItemCollection,
    // the only interface base of the class.
    BEGIN_COM_MAP(CFakeItem)
    COM_INTERFACE_ENTRY(IItemCollection)
    COM_INTERFACE_ENTRY(IItemData)
    END_COM_MAP()

    std::map<std::u16string, CComVariant> m_properties;
    // Each child is held by a counted reference, so it lives at least as long as its parent.
    std::vector<CComPtr<IItemCollection>> m_children;

    // Arguments left at their defaults store no property at all, so reading one later fails
    // instead of giving an empty value. A style of 0 is stored, since only negative values mean
    // none, and an empty but non-null caption is stored too.
    static CComPtr<IItemCollection> make(const QString& caption = QString(), LONG style = -1, UINT iconId = 0)
    {
        CComObject<CFakeItem>* item = nullptr;
        CComObject<CFakeItem>::CreateInstance(&item);
        // The new object starts without references; this pointer takes the first one and keeps the
        // object alive while its properties are filled.
        CComPtr<IItemCollection> result(item);
        if (!caption.isNull())
            item->m_properties[u"caption"] = CComVariant(CComBSTR(caption.toStdU16String()).m_str);
        if (style >= 0)
            item->m_properties[u"style"] = CComVariant(style);
        if (iconId)
            item->m_properties[u"iconID"] = CComVariant(static_cast<LONG>(iconId));
        return result;
    }
    // The cast is unchecked, so the argument must be an item that this class created.
    static CFakeItem* of(IItemCollection* item) { return static_cast<CFakeItem*>(item); }

    HRESULT GetName(BSTR* name) noexcept override
    {
        *name = SysAllocString(u"0");
        return S_OK;
    }
    HRESULT SetProperty(BSTR name, VARIANT value) noexcept override
    {
        // The key keeps its spelling and its full BSTR length, and the variant is copied, so the
        // caller still owns what it passed.
        m_properties[std::u16string(name, SysStringLen(name))] = CComVariant(value);
        return S_OK;
    }
    HRESULT GetProperty(BSTR name, VARIANT* value) noexcept override
    {
        QString key = QString::fromUtf16(name).toLower();
        // Keys keep their case in the map, so a scan comparing lower-case forms replaces a direct
        // look-up: a request for "iconid" finds "iconID". A missing name returns E_INVALIDARG and
        // leaves the output untouched.
        for (const auto& [k, v] : m_properties) {
            if (QString::fromStdU16String(k).toLower() == key) {
                // VariantCopy clears its destination first, so the caller's possibly uninitialised
                // variant has to be made empty beforehand.
                VariantInit(value);
                return VariantCopy(value, &v);
            }
        }
        return E_INVALIDARG;
    }
    HRESULT SetQuiet(BOOL) noexcept override { return S_OK; }
    HRESULT GetQuiet(BOOL* quiet) noexcept override
    {
        *quiet = TRUE;
        return S_OK;
    }
    HRESULT GetCount(LONG* count) noexcept override
    {
        *count = static_cast<LONG>(m_children.size());
        return S_OK;
    }
    HRESULT GetItem(LONG index, IItemCollection** item) noexcept override
    {
        // The check comes before the cast to an unsigned index, where a negative value would turn
        // into a huge one.
        if (index < 0 || index >= static_cast<LONG>(m_children.size()))
            return E_INVALIDARG;
        // QueryInterface adds the reference that the caller receives.
        return m_children[static_cast<std::size_t>(index)]->QueryInterface(IID_IItemCollection, reinterpret_cast<void**>(item));
    }
    HRESULT Clone(IItemCollection**) noexcept override { return E_NOTIMPL; }
    HRESULT FindItem(BSTR, IItemCollection**) noexcept override { return E_NOTIMPL; }
    HRESULT RemoveItem(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT InsertItem(BSTR, LONG, IItemData*) noexcept override { return E_NOTIMPL; }
};

// A command that counts its runs into a shared log.
class CFakeCommand : public CComObjectRoot, public INobraCommand {
public:
    BEGIN_COM_MAP(CFakeCommand)
    COM_INTERFACE_ENTRY(INobraCommand)
    END_COM_MAP()
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
    static CComPtr<INobraCommand> make(std::vector<std::string>* log, std::string name)
    {
        CComObject<CFakeCommand>* command = nullptr;
        CComObject<CFakeCommand>::CreateInstance(&command);
        // The log is borrowed, not owned, so it must outlive every command that writes to it.
        command->m_log = log;
        command->m_name = std::move(name);
        return CComPtr<INobraCommand>(command);
    }
    HRESULT Execute() noexcept override
    {
        m_log->push_back(m_name);
        return S_OK;
    }
};

// A drives menu of plain entries; records the verb it is invoked with.
class CFakeDrivesMenu : public CComObjectRoot, public IContextMenu {
public:
    BEGIN_COM_MAP(CFakeDrivesMenu)
    COM_INTERFACE_ENTRY(IContextMenu)
    END_COM_MAP()
    std::vector<QString> m_entries; // "-" for a separator
    std::vector<std::string>* m_log = nullptr;

    // Entry i gets the id idCmdFirst + i, and separators use up an index as well, so an id's
    // offset is also its place in m_entries. With the default drives, Computer gets offset 2 and
    // the return value is 4, one more than the highest offset, as a context menu has to report.
    HRESULT QueryContextMenu(HMENU menu, UINT, UINT idCmdFirst, UINT, UINT) noexcept override
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i] == u"-")
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(menu, MF_STRING, idCmdFirst + i, m_entries[i].toStdString().c_str());
        }
        return static_cast<HRESULT>(m_entries.size());
    }
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept override
    {
        // The verb arrives as a command offset stored in the pointer, not as text. Offset 2 of the
        // default drives logs "drives:Computer", and a number past the end logs "drives:?".
        const auto index = reinterpret_cast<UINT_PTR>(info->lpVerb);
        m_log->push_back("drives:" + (index < m_entries.size() ? m_entries[index].toStdString() : std::string("?")));
        return S_OK;
    }
    HRESULT GetCommandString(UINT_PTR, UINT, UINT*, char*, UINT) noexcept override { return E_NOTIMPL; }
};

// The support object as the bar's windows see it, scripted by the test.
class CFakeSupport : public CComObjectRoot, public ITrelliqSupport {
public:
    BEGIN_COM_MAP(CFakeSupport)
    COM_INTERFACE_ENTRY(ITrelliqSupport)
    END_COM_MAP()

    std::vector<QString> m_segments;
    QString m_location;                               // GetInfoText(UIT_CONTEXT / UIT_ADDRESSEDIT)
    bool m_hasLastChevron = true;
    std::map<LONG, std::vector<QString>> m_chevrons;  // sub-folders per segment
    std::map<std::u16string, QString> m_strings;      // GetString table; absent: the key comes back
    // When false, GetString fails with E_FAIL and does not touch its output.
    bool m_hasTable = true;
    std::vector<QString> m_drives = {QStringLiteral("Documents"), QStringLiteral("-"), QStringLiteral("Computer"),
                                     QStringLiteral("Data (/data)")};
    // Left empty, it makes every typed string succeed with S_OK.
    std::function<HRESULT(const QString&)> m_execute; // ExecuteString's answer
    std::vector<std::string> m_log;                   // "invoke:N", "execute:text", "chevron:N:name", "drives:name"

    // The raw pointer gives the test access to the scripted fields but holds no reference, so it
    // is valid only while the returned pointer or another reference lives.
    static CComPtr<ITrelliqSupport> make(CFakeSupport** raw)
    {
        CComObject<CFakeSupport>* support = nullptr;
        CComObject<CFakeSupport>::CreateInstance(&support);
        *raw = support;
        return CComPtr<ITrelliqSupport>(support);
    }

    // The requested interface is checked before the part: an enumerator is given for any part, a
    // context menu for two of them, and everything after that is a collection. The output is
    // cleared first, so the refusals below leave it null.
    HRESULT GetUIObject(tagEUIObjectType type, LONG nPos, REFIID riid, void** out) noexcept override
    {
        *out = nullptr;
        if (riid == IID_IEnumString) {
            // The names are gathered at the time of the call, so segments changed later do not
            // appear in an enumerator already handed out.
            std::vector<std::u16string> names;
            for (const QString& s : m_segments)
                names.push_back(s.toStdU16String());
            IEnumString* enumerator = nullptr;
            const HRESULT hr = KvCreateEnumString(names, &enumerator);
            *out = enumerator;
            return hr;
        }
        if (riid == IID_IContextMenu) {
            if (type != UIT_DRIVESBUTTON && type != UIT_ADDRESSEDIT)
                return E_NOINTERFACE;
            CComObject<CFakeDrivesMenu>* menu = nullptr;
            CComObject<CFakeDrivesMenu>::CreateInstance(&menu);
            menu->m_entries = m_drives;
            // The menu writes into this object's own log, so the support object must outlive the
            // menus it gives out.
            menu->m_log = &m_log;
            return menu->QueryInterface(riid, out);
        }
        if (riid != IID_IItemCollection)
            return E_NOINTERFACE;
        CComPtr<IItemCollection> collection = CFakeItem::make(QString());
        if (type == UIT_LASTCHEVRON) {
            CFakeItem::of(collection)->m_properties[u"style"] = CComVariant(LONG(m_hasLastChevron ? 0 : 0x20));
        } else if (type == UIT_CHEVRON) {
            // A segment absent from the map has no menu and is refused, while one mapped to an
            // empty list gets an empty collection.
            const auto it = m_chevrons.find(nPos);
            if (it == m_chevrons.end())
                return E_NOINTERFACE;
            for (const QString& name : it->second) {
                // A leading asterisk selects style 0x10 and remains part of the caption; other
                // names get no style property.
                CComPtr<IItemCollection> item = CFakeItem::make(name, name.startsWith(u'*') ? 0x10 : -1, 120000 + 3);
                // The variant takes its own reference, which keeps the command alive after the
                // temporary pointer is gone. Running the entry Music of segment 1 logs
                // "chevron:1:Music".
                CFakeItem::of(item)->m_properties[u"command"] =
                    CComVariant(static_cast<IUnknown*>(CFakeCommand::make(&m_log, "chevron:" + std::to_string(nPos) + ":" + name.toStdString()).p));
                CFakeItem::of(collection)->m_children.push_back(item);
            }
        } else if (type == UIT_FRONTCHEVRON) {
            if (nPos <= 0)
                return E_INVALIDARG;
            // Counting down puts the nearest segment first: position 3 gives 2, 1, 0.
            for (LONG i = nPos - 1; i >= 0; --i)
                CFakeItem::of(collection)->m_children.push_back(CFakeItem::make(m_segments[static_cast<std::size_t>(i)]));
        } else if (type == UIT_CONTEXT) {
            return E_NOTIMPL;
        } else {
            return E_NOINTERFACE;
        }
        // The caller's reference is added before the local pointer releases its own on return.
        return collection->QueryInterface(riid, out);
    }
    HRESULT InvokeCommand(LONG nPos) noexcept override
    {
        // The call is only logged; the scripted location and segments stay as the test set them.
        m_log.push_back("invoke:" + std::to_string(nPos));
        return S_OK;
    }
    HRESULT GetInfoText(tagEUIObjectType type, BSTR* text) noexcept override
    {
        if (type != UIT_CONTEXT && type != UIT_ADDRESSEDIT) {
            *text = nullptr;
            return E_NOTIMPL;
        }
        *text = SysAllocString(m_location.toStdU16String().c_str());
        return S_OK;
    }
    HRESULT ExecuteString(BSTR text) noexcept override
    {
        const QString value = QString::fromUtf16(text);
        // Logging comes before the scripted answer, so the text is recorded even when that answer
        // is a failure.
        m_log.push_back("execute:" + value.toStdString());
        return m_execute ? m_execute(value) : S_OK;
    }
    HRESULT GetString(BSTR key, BSTR* value) noexcept override
    {
        if (!m_hasTable)
            return E_FAIL;
        const std::u16string k(key, SysStringLen(key));
        // An unknown key is answered with the key itself and S_OK, so callers have to compare the
        // two to notice a missing text.
        const auto it = m_strings.find(k);
        *value = SysAllocString(it == m_strings.end() ? k.c_str() : it->second.toStdU16String().c_str());
        return S_OK;
    }
};

inline std::string kvLastLog(const std::vector<std::string>& log)
{
    // An empty log gives an empty string, because calling back on an empty vector is undefined.
    return log.empty() ? std::string() : log.back();
}

// The first member of a fixture that holds widgets: the application exists before them.
struct CTrelliqTestApplication {
    // Members are constructed in declaration order, so this call comes first only if the member is
    // declared ahead of the widgets.
    CTrelliqTestApplication() { kvEnsureShellTestApplication(); }
};
