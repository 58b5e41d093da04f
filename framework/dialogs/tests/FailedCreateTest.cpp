// A control whose Create fails half-way, after it made its window, is cleaned
// up by the engine that created it: its window goes and it keeps nothing alive.
#include "PaneronTestSupport.h"

#include <shared/IDControlImpl.h>

#include <QPointer>

namespace {

class CHalfMadeControl : public CComObjectRoot, public IDControlImpl<IDControl> {
public:
    BEGIN_COM_MAP(CHalfMadeControl)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    ~CHalfMadeControl() override { delete m_window.data(); }

    // Makes its window inside the host's, then reports that it failed.
    HRESULT Create(IDispatch*, IDControl*, int, VARIANT_BOOL* result) noexcept override
    {
        CreateCommonStep(result);
        m_window = new QWidget(s_hostWidget);
        s_window = m_window;
        return S_OK;
    }
    HRESULT CleanUp() noexcept override
    {
        ++s_cleanUps;
        delete m_window.data();
        return IDControlImpl::CleanUp();
    }

    static inline int s_cleanUps = 0;
    static inline QWidget* s_hostWidget = nullptr;
    static inline QPointer<QWidget> s_window;
};

} // namespace

class FailedCreateTest : public PaneronTest {};

TEST_F(FailedCreateTest, TheEngineCleansUpAControlWhoseCreateFailed)
{
    cleanUp();
    m_host = std::make_unique<FakeDialogHost>([](IDControl** out) {
        CComObject<CHalfMadeControl>* made = nullptr;
        const HRESULT hr = CComObject<CHalfMadeControl>::CreateInstance(&made);
        if (SUCCEEDED(hr))
            made->AddRef();
        *out = made;
        return hr;
    });
    CHalfMadeControl::s_hostWidget = m_host->widget();
    CHalfMadeControl::s_cleanUps = 0;
    ASSERT_EQ(m_engine.CoCreateInstance(CLSID_DMFCEngine), S_OK);
    m_engine->Initialize(m_host->token(), CComVariant(CComBSTR(u"<dialog><Form Name=\"main\"/></dialog>")));
    EXPECT_EQ(CHalfMadeControl::s_cleanUps, 1);
    EXPECT_FALSE(CHalfMadeControl::s_window); // its window went with it
}
