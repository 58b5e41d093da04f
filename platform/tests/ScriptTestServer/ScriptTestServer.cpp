// KvScriptTestServer.so: a settings object for the script engine's tests,
// created from script with new ActiveXObject("KvScriptTest.Settings"). It
// reads a settings file, lets the script read and change values and saves it
// again, the way the configuration wrapper is driven by dialog scripts.
#include <com/ComServer.h>
#include <com/DispatchTable.h>
#include <xml/XmlDocument.h>

#include <map>
#include <string>

// Serves an in-memory map of named strings to scripts through a dispatch table. Load fills the map
// from the "setting" elements of an XML file, GetValue, SetValue and Count work on the map alone,
// and Save writes it out as a new document, so changes reach the disk just when Save is called.
// File problems come back as a false result with S_OK, while a bad name is a failing HRESULT that
// a script sees as an exception.
KV_DEFINE_IID(IScriptTestSettings, "7A4C2E61-5B0D-4C7E-9E21-3F6A8B1D2C40")
struct IScriptTestSettings : IDispatch {
    virtual HRESULT Load(BSTR path, VARIANT_BOOL* ok) = 0;
    virtual HRESULT GetValue(BSTR name, BSTR* value) = 0;
    virtual HRESULT SetValue(BSTR name, BSTR value) = 0;
    virtual HRESULT Save(BSTR path, VARIANT_BOOL* ok) = 0;
    virtual HRESULT get_Count(std::int32_t* count) = 0;

protected:
    // Protected, so nobody can delete an object through the interface pointer; its lifetime goes
    // by Release.
    ~IScriptTestSettings() = default;
};

KV_BEGIN_DISPATCH_TABLE(IScriptTestSettings)
    KV_DISP_METHOD(1, "Load", Load)
    KV_DISP_METHOD(2, "GetValue", GetValue)
    KV_DISP_METHOD(3, "SetValue", SetValue)
    KV_DISP_METHOD(4, "Save", Save)
    KV_DISP_PROPGET(5, "Count", get_Count)
KV_END_DISPATCH_TABLE()

inline constexpr CLSID CLSID_ScriptTestSettings = KvGuid("{3E9B7D15-64A2-4F0C-B8D3-1C5E7A9F2B60}");

class CScriptTestSettings : public CComObjectRoot,
                            public CComCoClass<CScriptTestSettings, &CLSID_ScriptTestSettings>,
                            public IDispatchImpl<IScriptTestSettings> {
public:
    // The second name, without the version suffix, is the one scripts pass to ActiveXObject.
    KV_DECLARE_REGISTRY("KvScriptTest.Settings.1", "KvScriptTest.Settings", "Script test settings")
    BEGIN_COM_MAP(CScriptTestSettings)
        COM_INTERFACE_ENTRY(IScriptTestSettings)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT Load(BSTR path, VARIANT_BOOL* ok) override
    {
        // Cleared before the file is tried, so a failed Load leaves an empty object and not the
        // previous file's values.
        m_values.clear();
        XmlDocument doc;
        *ok = VARIANT_FALSE;
        if (!doc.load(CString(KvBstrToUtf8(path).c_str())))
            return S_OK;
        for (const XmlNode& n : doc.documentElement().childElements("setting"))
            m_values[std::string(n.getAttribute("name").GetString())] = std::string(n.getAttribute("value").GetString());
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT GetValue(BSTR name, BSTR* value) override
    {
        const auto it = m_values.find(KvBstrToUtf8(name));
        if (it == m_values.end())
            return Error(u"no such setting", IID_IScriptTestSettings, E_INVALIDARG);
        *value = KvBstrFromUtf8(it->second);
        return S_OK;
    }
    HRESULT SetValue(BSTR name, BSTR value) override
    {
        // SysStringLen answers 0 for a null BSTR too, so a null name is refused like an empty one.
        if (SysStringLen(name) == 0)
            return Error(u"a setting needs a name", IID_IScriptTestSettings, E_INVALIDARG);
        m_values[KvBstrToUtf8(name)] = KvBstrToUtf8(value);
        return S_OK;
    }
    HRESULT Save(BSTR path, VARIANT_BOOL* ok) override
    {
        // The document is built from nothing: other elements or attributes of the loaded file are
        // not carried over.
        XmlDocument doc;
        XmlNode root = doc.createElement("settings");
        doc.setDocumentElement(root);
        // The map iterates in byte order of the names, so the saved order can differ from the
        // loaded one: Added, Language, ShowHidden.
        for (const auto& [name, value] : m_values) {
            XmlNode n = doc.createElement("setting");
            n.setAttribute("name", CString(name.c_str()));
            n.setAttribute("value", CString(value.c_str()));
            root.appendChild(n);
        }
        *ok = doc.save(CString(KvBstrToUtf8(path).c_str())) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Count(std::int32_t* count) override
    {
        *count = std::int32_t(m_values.size());
        return S_OK;
    }

private:
    std::map<std::string, std::string> m_values;
};

KV_COM_SERVER(CScriptTestSettings)
