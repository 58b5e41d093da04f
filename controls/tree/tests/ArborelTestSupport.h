// ArborelTestSupport: what the folder tree tests share: a recording event sink,
// a control hosted in a shown container, and lists of paths.
#pragma once

#include "CArborelCtrl.h"
#include "CTreeViewNobra.h"
#include "ShellTestSupport.h"

#include <kit/CAxControlHost.h>
#include <shell/ShellPaths.h>

#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

// Text and bytes are kept apart because an item-id list sent as a byte string is binary: it can
// hold zero bytes and makes no sense as UTF-8.
struct CArborelEvent {
    DISPID id;
    std::string text;  // OnBrowseFolder: the path (UTF-8); "<null>" for a null string
    std::string bytes; // OnBrowsePidl: the byte string's bytes
};

// Events arrive by DISPID through Invoke alone, so the type information and name lookups can
// answer that there is nothing.
class CArborelSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CArborelSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    std::vector<CArborelEvent> m_events;

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        CArborelEvent event{id, {}, {}};
        // Only an event with exactly one string argument is decoded; any other is still recorded,
        // with both strings empty. A null string gives "<null>", which keeps it apart from an
        // empty one.
        if (params && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
            BSTR value = params->rgvarg[0].bstrVal;
            event.text = value ? KvBstrToUtf8(value) : std::string("<null>");
            // The length comes from the string's byte count, not from a terminator, so embedded
            // zeros and an odd number of bytes survive.
            if (value)
                event.bytes.assign(reinterpret_cast<const char*>(value), SysStringByteLen(value));
        }
        m_events.push_back(event);
        return S_OK;
    }
    std::vector<DISPID> ids() const
    {
        std::vector<DISPID> result;
        for (const CArborelEvent& e : m_events)
            result.push_back(e.id);
        return result;
    }
};

// A control in a shown host, its sink advised.
class CHostedArborel {
public:
    // Both objects start without a reference, so m_control and m_sink take theirs before the host
    // sees them; the raw pointers only give access to the classes. The sink is advised after the
    // control is attached and before the host is shown, so events raised by showing are recorded.
    CHostedArborel()
    {
        CComObject<CArborelCtrl>* control = nullptr;
        CComObject<CArborelCtrl>::CreateInstance(&control);
        m_ctrl = control;
        m_control = static_cast<_DArborel*>(control);
        CComObject<CArborelSink>* sink = nullptr;
        CComObject<CArborelSink>::CreateInstance(&sink);
        m_sinkObject = sink;
        m_sink = static_cast<IDispatch*>(sink);
        m_host.resize(320, 480);
        m_host.attachControl(m_control);
        m_host.adviseEvents(m_sink, &DIID__DArborelEvents);
        m_host.show();
    }
    // The control is taken down while m_control and m_sink still hold their references, since
    // members are released only after this body.
    ~CHostedArborel() { m_host.destroyControl(); }
    CHostedArborel(const CHostedArborel&) = delete;
    CHostedArborel& operator=(const CHostedArborel&) = delete;

    CArborelCtrl& ctrl() { return *m_ctrl; }
    CTreeViewNobra& tree() { return *m_ctrl->tree(); }
    std::vector<CArborelEvent>& events() { return m_sinkObject->m_events; }
    CArborelSink& sink() { return *m_sinkObject; }
    CAxControlHost& host() { return m_host; }

    // Success needs both answers: the call can return S_OK and still report through its flag that
    // the tree was not filled.
    bool fill()
    {
        VARIANT_BOOL done = VARIANT_FALSE;
        return SUCCEEDED(m_ctrl->FillTreeView(&done)) && done == VARIANT_TRUE;
    }
    bool browse(const std::string& path)
    {
        CComBSTR text(path.c_str());
        VARIANT_BOOL done = VARIANT_FALSE;
        return SUCCEEDED(m_ctrl->BrowseFolder(text, &done)) && done == VARIANT_TRUE;
    }
    std::string selectedFolder()
    {
        BSTR folder = nullptr;
        m_ctrl->GetSelectedFolder(&folder);
        const std::string text = folder ? KvBstrToUtf8(folder) : std::string("<null>");
        // The returned string belongs to the caller; SysFreeString accepts null, so no check is
        // needed.
        SysFreeString(folder);
        return text;
    }
    // The item of a path, or null.
    CArborelItem* itemOf(const std::string& path)
    {
        LPITEMIDLIST raw = nullptr;
        if (FAILED(KvPidlFromPath(path, &raw, false)))
            return nullptr;
        const CPidl list(raw);
        // Nothing is expanded, so asking does not change the tree. findItem gives the deepest item
        // on the path: with only /a/b shown, /a/b/c finds b and an unmatched rest, which is not
        // exact and becomes null here.
        const auto found = tree().findItem(list.get(), false);
        return found.isExact() ? found.item : nullptr;
    }

private:
    CAxControlHost m_host;
    CComPtr<_DArborel> m_control;
    CArborelCtrl* m_ctrl = nullptr;
    CComPtr<IDispatch> m_sink;
    CArborelSink* m_sinkObject = nullptr;
};

// Unlike itemOf, this drops the HRESULT; a conversion that fails without writing a list leaves the
// starting null, so callers that need the path to exist must check the result.
inline CPidl kvArborelPidlOf(const std::string& path)
{
    LPITEMIDLIST raw = nullptr;
    KvPidlFromPath(path, &raw, false);
    return CPidl(raw);
}
