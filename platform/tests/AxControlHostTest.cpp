// Hosting a control: a host creates it by its ProgID, embeds its window in
// its container, receives its events through the sink it advised, and lets
// go of everything when the control is destroyed.
#include "ScratchFolder.h"

#include <Registry.h>
#include <com/Com.h>
#include <kit/CAxControlHost.h>

#include <core/tests/GuiTestSupport.h>

#include <HandleTable.h>

#include <QPointer>

inline constexpr CLSID CLSID_KvTestControl = KvGuid("{5E7A0C61-2B3D-4F8E-9C1A-7D6B5E4F3A21}");
// Names the outgoing interface. No C++ type implements it: the event table below describes it, and
// sinks receive it through IDispatch::Invoke.
inline constexpr IID DIID__DKvTestControlEvents = KvGuid("{5E7A0C61-2B3D-4F8E-9C1A-7D6B5E4F3A22}");

KV_DEFINE_IID(IKvTestControl, "5E7A0C61-2B3D-4F8E-9C1A-7D6B5E4F3A23")
struct IKvTestControl : IDispatch {
    virtual HRESULT Ping(LONG value) = 0;

protected:
    // Protected and not virtual: nobody can delete the object through this interface, so its life
    // is governed by Release().
    ~IKvTestControl() = default;
};

// Ping and OnPing both have the id 1. They do not clash, because methods and events are in
// separate tables.
KV_BEGIN_DISPATCH_TABLE(IKvTestControl)
    KV_DISP_METHOD(1, "Ping", Ping)
KV_END_DISPATCH_TABLE()

KV_BEGIN_EVENT_TABLE(_DKvTestControlEvents, DIID__DKvTestControlEvents)
    KV_DISP_EVENT(1, "OnPing", VT_I4)
KV_END_DISPATCH_TABLE()
KV_REGISTER_DISPATCH_TABLE(_DKvTestControlEvents)

namespace {

// A control as the kit's controls are: a dispinterface, events and a window.
class CKvTestControl : public CComObjectRoot,
                       public CComCoClass<CKvTestControl, &CLSID_KvTestControl>,
                       public IDispatchImpl<IKvTestControl>,
                       public IQtControl,
                       public IConnectionPointContainerImpl<&DIID__DKvTestControlEvents> {
public:
    // The IQtControl entry sets this class apart from CRecordingSink, which attachControl() turns
    // down with E_NOINTERFACE.
    BEGIN_COM_MAP(CKvTestControl)
        COM_INTERFACE_ENTRY(IKvTestControl)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IQtControl)
        KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    ~CKvTestControl() { delete m_window.data(); }

    // The value travels as the single argument of event 1. With no sink advised the call still
    // returns S_OK, which the last Ping of the hosting test relies on.
    HRESULT Ping(LONG value) override { return FireEvent(DIID__DKvTestControlEvents, 1, {CComVariant(value)}); }
    // Turns the parent handle into a widget through the handle table, and refuses an unknown
    // handle before anything is created. A second call returns the window that still exists and
    // does not move it to another container.
    HRESULT CreateControlWindow(HWND parent, HWND* window) override
    {
        if (!window)
            return E_POINTER;
        QWidget* container = CHandleTable::instance().window(parent);
        if (!container)
            return E_INVALIDARG;
        if (!m_window)
            m_window = new QWidget(container); // owned by the host's container
        *window = CHandleTable::instance().windowHandle(m_window);
        return S_OK;
    }
    // S_FALSE means that there was nothing to destroy, also when the container deleted the window
    // first. The delete clears m_window by itself, so calling twice does no harm.
    HRESULT DestroyControlWindow() override
    {
        if (!m_window)
            return S_FALSE;
        delete m_window.data();
        return S_OK;
    }
    // S_FALSE with a handle of 0 is a success code, so a caller that tests only with SUCCEEDED
    // must look at the handle too.
    HRESULT GetControlWindow(HWND* window) override
    {
        if (!window)
            return E_POINTER;
        *window = m_window ? CHandleTable::instance().windowHandle(m_window) : 0;
        return *window ? S_OK : S_FALSE;
    }

private:
    // The widget can be deleted from two sides, by its parent container or by this class. QPointer
    // becomes null in either case, which prevents a second delete.
    QPointer<QWidget> m_window;
};

// The host's event sink: writes down every event it gets.
class CRecordingSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CRecordingSink)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT GetTypeInfoCount(UINT* count) override { return count ? (*count = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Events arrive by number, so the sink needs neither type information nor names; Invoke() does
    // the work.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        CComVariant value;
        // An event without exactly one argument, or with one that does not convert to VT_I4, is
        // recorded as -1. A wrong event thus shows in the comparison and is not lost.
        if (params && params->cArgs == 1)
            VariantChangeType(&value, &params->rgvarg[0], 0, VT_I4);
        m_events.push_back({id, value.vt == VT_I4 ? value.lVal : -1});
        return S_OK;
    }

    // Id and argument of the events, in order of arrival.
    std::vector<std::pair<DISPID, LONG>> m_events;
};

class AxControlHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        // Set before the first registry call below, so that the keys go to the scratch folder.
        m_registry = std::make_unique<ScopedEnv>("KORVANE_REGISTRY_DIR", m_scratch.path());
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // the ProgID in the registry, the class served by this process
        HKEY key = nullptr;
        // createControl() is given a ProgID; the default value of its CLSID key leads from there
        // to the class.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Kv.TestControl.1\\CLSID", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  0);
        const std::string clsid = KvGuidToString(CLSID_KvTestControl);
        // The size of a REG_SZ value includes the terminating NUL, hence the + 1.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()), DWORD(clsid.size() + 1));
        RegCloseKey(key);
        CComPtr<IUnknown> factory;
        ASSERT_EQ(KvCreateClassFactory(&CKvTestControl::_createInstance, IID_IUnknown, reinterpret_cast<void**>(&factory)),
                  S_OK);
        // The registration keeps its own reference to the factory, so the local pointer may go at
        // the end of SetUp(). The cookie is needed to revoke it, which must happen before
        // CoUninitialize().
        ASSERT_EQ(CoRegisterClassObject(CLSID_KvTestControl, factory, CLSCTX_INPROC_SERVER, 0, &m_cookie), S_OK);
    }
    void TearDown() override
    {
        CoRevokeClassObject(m_cookie);
        CoUninitialize();
    }

    ScratchFolder m_scratch;
    // Declared after m_scratch and therefore destroyed before it: the environment is restored
    // while the folder object still exists.
    std::unique_ptr<ScopedEnv> m_registry;
    DWORD m_cookie = 0;
};

} // namespace

TEST_F(AxControlHostTest, HostEmbedsTheControlAndReceivesItsEvents)
{
    QWidget frame;
    frame.resize(300, 200);
    auto* host = new CAxControlHost(&frame); // owned by the frame
    host->setGeometry(10, 10, 280, 180);
    frame.show();
    ASSERT_EQ(host->createControl(u"Kv.TestControl.1"), S_OK);
    // destroyControl() deletes this widget; a QPointer can show that, where a raw pointer would
    // dangle.
    QPointer<QWidget> window = host->controlWidget();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->parentWidget(), host);
    // Showing and resizing may need the event loop, so the state is waited for and not read at
    // once.
    EXPECT_TRUE(waitFor([&] { return window->isVisible() && window->size() == host->size(); }));

    CComObject<CRecordingSink>* sink = nullptr;
    ASSERT_EQ(CComObject<CRecordingSink>::CreateInstance(&sink), S_OK);
    // This reference keeps the sink alive; the raw pointer serves only to read m_events.
    CComPtr<IDispatch> sinkRef(sink);
    ASSERT_EQ(host->adviseEvents(sinkRef), S_OK); // the control's default source interface

    CComPtr<IKvTestControl> control;
    // The test's own reference outlives destroyControl(), so the control can still be called after
    // the host has let go of it.
    ASSERT_EQ(host->queryControl(&control), S_OK);
    EXPECT_EQ(control->Ping(7), S_OK);
    EXPECT_EQ(control->Ping(8), S_OK);
    // Compared without waiting: the events have been delivered by the time Ping() returns.
    EXPECT_EQ(sink->m_events, (std::vector<std::pair<DISPID, LONG>>{{1, 7}, {1, 8}}));

    host->destroyControl(); // unadvised, window gone, control released by the host
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(host->control(), nullptr);
    EXPECT_EQ(control->Ping(9), S_OK);
    // Still two events: the third Ping succeeded but no longer reached the sink.
    EXPECT_EQ(sink->m_events.size(), 2u);
}

TEST_F(AxControlHostTest, RefusesWhatItCannotHost)
{
    CAxControlHost host;
    EXPECT_TRUE(FAILED(host.createControl(u"Kv.NoSuchControl.1")));
    EXPECT_EQ(host.controlWidget(), nullptr);
    EXPECT_EQ(host.createControl(nullptr), E_POINTER);

    CComObject<CRecordingSink>* plain = nullptr; // a COM object without a window
    ASSERT_EQ(CComObject<CRecordingSink>::CreateInstance(&plain), S_OK);
    CComPtr<IDispatch> plainRef(plain);
    EXPECT_EQ(host.attachControl(plainRef), E_NOINTERFACE);
    // A refused object must not stay behind half attached.
    EXPECT_EQ(host.control(), nullptr);
    EXPECT_EQ(host.adviseEvents(plainRef), E_FAIL); // nothing hosted
}
