// TrelliqModelFixture: what the address bar's model tests share: a recording host
// (INavigateSupport) with a location and an optional translation table, a
// fixture namespace (a scratch folder with a fixture mount table and the XDG
// folders inside it), and lists of paths.
#pragma once

#include "CTrelliqSupport.h"
#include "ShellTestSupport.h"
#include "TrelliqInterfaces.h"

#include <shell/ShellPaths.h>

#include <QDir>

#include <map>
#include <string>
#include <vector>

inline CPidl trelliqTestPidlOf(const std::string& path)
{
    LPITEMIDLIST raw = nullptr;
    KvPidlFromPath(path, &raw, false);
    return CPidl(raw);
}

inline std::string trelliqTestBytes(PCUIDLIST_RELATIVE list)
{
    return list ? std::string(reinterpret_cast<const char*>(list), ILGetSize(list)) : std::string();
}

inline std::string trelliqTestBytes(BSTR bytes)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), SysStringByteLen(bytes)) : std::string();
}

// The host as the main program implements it: its location as a byte string,
// navigation recorded (a list without a path is refused with E_FAIL, as the
// program does), translations from a map (E_FAIL without one).
class CFakeNavigateHost : public CComObjectRoot, public INavigateSupport {
public:
    BEGIN_COM_MAP(CFakeNavigateHost)
        COM_INTERFACE_ENTRY(INavigateSupport)
    END_COM_MAP()

    std::string m_location;                 // the bytes handed out; empty: none
    HRESULT m_locationAnswer = S_OK;
    std::vector<std::string> m_navigations; // bytes of every NavigateToPidl
    std::vector<std::string> m_navigatedPaths;
    bool m_hasTable = false;
    std::map<std::u16string, std::u16string> m_table;

    void setLocation(PCUIDLIST_RELATIVE list) { m_location = trelliqTestBytes(list); }
    void setLocationPath(const std::string& path) { setLocation(trelliqTestPidlOf(path).get()); }

    HRESULT GetCurrentLocation(BSTR* location) noexcept override
    {
        if (!location)
            return E_POINTER;
        *location = m_location.empty() ? nullptr
                                       : SysAllocStringByteLen(m_location.data(), UINT(m_location.size()));
        return m_locationAnswer;
    }
    HRESULT NavigateToPidl(BSTR pidl) noexcept override
    {
        m_navigations.push_back(trelliqTestBytes(pidl));
        if (SysStringByteLen(pidl) == 0)
            return E_FAIL;
        LPITEMIDLIST list = KvItemIdListFromBytes(pidl, SysStringByteLen(pidl), ItemIdListShape::Absolute);
        if (!list)
            return E_INVALIDARG;
        const CPidl held(list);
        const auto path = KvPathFromPidl(held.get());
        if (!path)
            return E_FAIL;
        m_navigatedPaths.push_back(*path);
        return S_OK;
    }
    HRESULT NavigateToPath(BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT GetString(BSTR key, BSTR* value) noexcept override
    {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        if (!m_hasTable)
            return E_FAIL;
        const std::u16string wanted(KvBstrView(key));
        const auto it = m_table.find(wanted);
        const std::u16string& text = it == m_table.end() ? wanted : it->second;
        *value = SysAllocStringLen(text.data(), UINT(text.size()));
        return S_OK;
    }
};

inline CComObject<CFakeNavigateHost>* trelliqMakeHost(CComPtr<INavigateSupport>& holder)
{
    CComObject<CFakeNavigateHost>* host = nullptr;
    CComObject<CFakeNavigateHost>::CreateInstance(&host);
    holder = static_cast<INavigateSupport*>(host);
    return host;
}

// A support object with a recording host.
struct CTrelliqSupportFixture {
    CComPtr<INavigateSupport> hostHolder;
    CComObject<CFakeNavigateHost>* host = trelliqMakeHost(hostHolder);
    CComPtr<ITrelliqSupport> supportHolder;
    CComObject<CTrelliqSupport>* support = nullptr;

    CTrelliqSupportFixture()
    {
        CComObject<CTrelliqSupport>::CreateInstance(&support);
        supportHolder = static_cast<ITrelliqSupport*>(support);
        support->setHost(hostHolder);
    }
    // The host's location becomes path; the support refreshes and fills.
    void locate(const std::string& path)
    {
        host->setLocationPath(path);
        support->refreshLocation();
        support->Reset();
    }
    void locate(PCUIDLIST_RELATIVE list)
    {
        host->setLocation(list);
        support->refreshLocation();
        support->Reset();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const CTrelliqSegment& segment : support->segments())
            result.push_back(QString::fromStdU16String(segment.name).toStdString());
        return result;
    }
};

// The fixture namespace: "/" plus two volumes in a scratch folder (data, labelled
// "Data", and a stick), HOME in the data volume with Documents and Music
// (no Pictures unless asked), the XDG user folders pointing there.
class CTrelliqFixtureNamespace {
public:
    explicit CTrelliqFixtureNamespace(bool hasPictures = false)
    {
        kvEnsureShellTestApplication();
        m_home = m_volumes.data() + "/home";
        mkdirs("home/Documents");
        mkdirs("home/Music");
        if (hasPictures)
            mkdirs("home/Pictures");
        mkdirs("home/.config");
        const std::string dirs = "XDG_DOCUMENTS_DIR=\"" + m_home + "/Documents\"\nXDG_MUSIC_DIR=\"" + m_home +
                                 "/Music\"\nXDG_PICTURES_DIR=\"" + m_home + "/Pictures\"\n";
        QFile file(QString::fromStdString(m_home + "/.config/user-dirs.dirs"));
        if (file.open(QIODevice::WriteOnly))
            file.write(dirs.data(), qint64(dirs.size()));
        file.close();
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QByteArray::fromStdString(m_home));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_home + "/.config"));
    }
    ~CTrelliqFixtureNamespace()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    CTrelliqFixtureNamespace(const CTrelliqFixtureNamespace&) = delete;
    CTrelliqFixtureNamespace& operator=(const CTrelliqFixtureNamespace&) = delete;

    // Folders below the data volume.
    void mkdirs(const std::string& relative) const
    {
        QDir().mkpath(QString::fromStdString(m_volumes.data() + "/" + relative));
    }
    const std::string& data() const { return m_volumes.data(); }
    const std::string& stick() const { return m_volumes.stick(); }
    const std::string& home() const { return m_home; }

private:
    ScratchFolder m_scratch;
    CShellFixtureVolumes m_volumes{m_scratch};
    std::string m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};
