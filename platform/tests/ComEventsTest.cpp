/*
 * Covers connection points, enumerators and the memory stream. Clients call Advise on a source's
 * connection point, the source's Change method fires an event, and each connected sink gets it
 * through IDispatch::Invoke. The sinks write what they receive into a log owned by the fixture,
 * and the tests compare that log with the order of the connections. The later tests use no fixture
 * and check what callers may rely on in partial reads, clones and ownership of returned memory.
 */
#include <com/Com.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline constexpr IID DIID_TestSourceEvents = KvGuid("{7E1D2C3B-4A59-4B68-8C7D-9E0F1A2B3C41}");
inline constexpr IID DIID_TestOtherEvents = KvGuid("{7E1D2C3B-4A59-4B68-8C7D-9E0F1A2B3C42}");

// The events have no C++ interface, so the table lists argument types by hand, in declaration
// order. Registering it makes it findable by interface id, so a handler can look up events by
// name. DIID_TestOtherEvents gets no table.
KV_BEGIN_EVENT_TABLE(_DTestSourceEvents, DIID_TestSourceEvents)
KV_DISP_EVENT(1, "OnChanged", VT_BSTR, VT_I4)
KV_DISP_EVENT(2, "OnReset")
KV_END_DISPATCH_TABLE()
KV_REGISTER_DISPATCH_TABLE(_DTestSourceEvents)

KV_DEFINE_IID(ITestSource, "7E1D2C3B-4A59-4B68-8C7D-9E0F1A2B3C43")
struct ITestSource : IDispatch {
    virtual HRESULT Change(BSTR text, LONG number) = 0;

protected:
    ~ITestSource() = default;
};
KV_BEGIN_DISPATCH_TABLE(ITestSource)
KV_DISP_METHOD(1, "Change", Change)
KV_END_DISPATCH_TABLE()

namespace {

// The order of the ids matters: the first is the default source interface, and the points are
// enumerated in this order.
class CTestSource : public CComObjectRoot,
                    public IDispatchImpl<ITestSource>,
                    public IConnectionPointContainerImpl<&DIID_TestSourceEvents, &DIID_TestOtherEvents> {
public:
    BEGIN_COM_MAP(CTestSource)
    COM_INTERFACE_ENTRY(ITestSource)
    COM_INTERFACE_ENTRY(IDispatch)
    KV_COM_EVENT_SOURCE_ENTRIES()
    END_COM_MAP()

    static bool* s_destroyed;
    // Lets a test see the moment of destruction through a flag it owns; with no flag set nothing
    // is written.
    ~CTestSource()
    {
        if (s_destroyed)
            *s_destroyed = true;
    }

    HRESULT Change(BSTR text, LONG number) override
    {
        // Arguments are given in declaration order here; the reversal for rgvarg happens when the
        // event is fired.
        return FireEvent(DIID_TestSourceEvents, 1, {CComVariant(KvBstrView(text)), CComVariant(number)});
    }
};
bool* CTestSource::s_destroyed = nullptr;

struct Delivery {
    std::string sink;
    DISPID id;
    std::vector<std::string> args; // rgvarg[0] first, as the sink sees them
};

// A hand-written event sink: records every Invoke; may disconnect itself while called.
class CTestSink : public CComObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(CTestSink)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    std::string m_name;
    // Not owned, and used by Invoke without a check, so it has to be set before the sink is
    // connected.
    std::vector<Delivery>* m_log = nullptr;
    // Not counted, so the connection point must outlive its use here. Null means that the sink
    // stays connected.
    IConnectionPoint* m_disconnectFrom = nullptr;
    DWORD m_cookie = 0;

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        Delivery d{m_name, id, {}};
        EXPECT_EQ(flags, DISPATCH_METHOD);
        for (UINT i = 0; i < params->cArgs; ++i) {
            CComVariant text;
            // Arguments are turned into text so that a log entry can be compared as plain strings:
            // the number 7 is stored as "7".
            VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR);
            d.args.push_back(KvBstrToUtf8(text.bstrVal));
        }
        m_log->push_back(d);
        // Disconnecting comes last: the point may hold the final reference to this sink, so no
        // member is used after the call.
        if (m_disconnectFrom)
            m_disconnectFrom->Unadvise(m_cookie);
        return S_OK;
    }
};

class ComEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        CComObject<CTestSource>* source = nullptr;
        ASSERT_EQ(CComObject<CTestSource>::CreateInstance(&source), S_OK);
        // This assignment takes the reference that keeps the new source alive; until then there is
        // only a raw pointer.
        m_source = static_cast<ITestSource*>(source);
        CComQIPtr<IConnectionPointContainer> container(m_source.p);
        ASSERT_TRUE(container);
        ASSERT_EQ(container->FindConnectionPoint(DIID_TestSourceEvents, &m_point), S_OK);
    }
    // The returned smart pointer owns the sink, and the log it writes to is the fixture's own.
    CComPtr<CComObject<CTestSink>> makeSink(const std::string& name)
    {
        CComObject<CTestSink>* sink = nullptr;
        EXPECT_EQ(CComObject<CTestSink>::CreateInstance(&sink), S_OK);
        sink->m_name = name;
        sink->m_log = &m_log;
        return CComPtr<CComObject<CTestSink>>(sink);
    }
    std::vector<std::string> sinkOrder() const
    {
        std::vector<std::string> order;
        for (const Delivery& d : m_log)
            order.push_back(d.sink);
        return order;
    }

    CComPtr<ITestSource> m_source;
    CComPtr<IConnectionPoint> m_point;
    std::vector<Delivery> m_log;
};

TEST_F(ComEvents, DeliveredInConnectionOrder)
{
    // They connect as b, a, c, so neither name order nor creation order would give the expected
    // list by chance.
    auto a = makeSink("a"), b = makeSink("b"), c = makeSink("c");
    DWORD ca = 0, cb = 0, cc = 0;
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(b.p), &cb), S_OK);
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(a.p), &ca), S_OK);
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(c.p), &cc), S_OK);
    EXPECT_NE(ca, cb);

    EXPECT_EQ(m_source->Change(CComBSTR(u"path"), 7), S_OK);
    EXPECT_EQ(sinkOrder(), (std::vector<std::string>{"b", "a", "c"}));
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[0].id, 1);
    // declaration order (text, number) reaches the sink reversed in rgvarg
    EXPECT_EQ(m_log[0].args, (std::vector<std::string>{"7", "path"}));

    m_log.clear();
    EXPECT_EQ(m_point->Unadvise(ca), S_OK);
    // A cookie is good for one disconnect; using it again is reported and leaves the others
    // connected.
    EXPECT_EQ(m_point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(m_source->Change(CComBSTR(u"x"), 1), S_OK);
    EXPECT_EQ(sinkOrder(), (std::vector<std::string>{"b", "c"}));

    // connecting again puts the sink at the end
    m_log.clear();
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(a.p), &ca), S_OK);
    EXPECT_EQ(m_source->Change(CComBSTR(u"x"), 1), S_OK);
    EXPECT_EQ(sinkOrder(), (std::vector<std::string>{"b", "c", "a"}));

    CComPtr<IEnumConnections> connections;
    ASSERT_EQ(m_point->EnumConnections(&connections), S_OK);
    CONNECTDATA data[4] = {};
    ULONG fetched = 0;
    // Four were asked for and three exist, so the call says S_FALSE but still delivers them. The
    // entries follow connection order, which puts b first and the reconnected a last, under its
    // new cookie.
    EXPECT_EQ(connections->Next(4, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(data[0].dwCookie, cb);
    EXPECT_EQ(data[2].dwCookie, ca);
    // The enumerator hands out counted references, and the caller has to release them.
    for (ULONG i = 0; i < fetched; ++i)
        data[i].pUnk->Release();
}

TEST_F(ComEvents, SinkDisconnectingWhileCalled)
{
    auto a = makeSink("a"), b = makeSink("b");
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(a.p), &ca), S_OK);
    ASSERT_EQ(m_point->Advise(static_cast<IDispatch*>(b.p), &cb), S_OK);
    a->m_disconnectFrom = m_point;
    a->m_cookie = ca;
    a.Release(); // the point holds the only reference to "a" now
    // Sink a removes itself in the middle of this first event, and b must still get it although
    // the list has changed. The second event reaches b alone, which gives a, b, b.
    EXPECT_EQ(m_source->Change(CComBSTR(u"once"), 1), S_OK);
    EXPECT_EQ(m_source->Change(CComBSTR(u"twice"), 2), S_OK);
    EXPECT_EQ(sinkOrder(), (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(ComEvents, ContainerAndDefaultSource)
{
    CComQIPtr<IConnectionPointContainer> container(m_source.p);
    CComPtr<IConnectionPoint> unknown;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &unknown), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(unknown.p, nullptr);

    CComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* listed[3] = {};
    ULONG fetched = 0;
    // Three were asked for and two exist, hence S_FALSE with a count of 2.
    EXPECT_EQ(points->Next(3, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    IID iid{};
    listed[1]->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, DIID_TestOtherEvents);
    listed[0]->Release();
    listed[1]->Release();

    CComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(m_point->GetConnectionPointContainer(&back), S_OK);
    EXPECT_TRUE(CComPtr<IUnknown>(back.p).IsEqualObject(m_source));

    // the default source interface, and its table found by id, let a handler bind by event name
    CComQIPtr<IProvideClassInfo2> classInfo(m_source.p);
    ASSERT_TRUE(classInfo);
    GUID source{};
    // This kind is the one supported here; kind 0 is refused below.
    ASSERT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID_TestSourceEvents);
    EXPECT_EQ(classInfo->GetGUID(0, &source), E_INVALIDARG);
    const DispInterface* events = KvFindDispInterface(source);
    ASSERT_NE(events, nullptr);
    const DispMember* changed = KvDispFindMember(*events, std::u16string_view(u"onchanged"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->id, 1);
    ASSERT_EQ(changed->paramCount, 2u);
    EXPECT_EQ(changed->params[0].vt, VT_BSTR);
    EXPECT_EQ(changed->params[1].vt, VT_I4);
    EXPECT_EQ(KvDispFindMember(*events, std::u16string_view(u"OnReset"))->paramCount, 0u);
    // No table was registered for this id, so the lookup gives null although the source has a
    // connection point for it.
    EXPECT_EQ(KvFindDispInterface(DIID_TestOtherEvents), nullptr);

    // an object without IDispatch (nor the event interface) cannot connect
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // Starts at a non-zero value to show that a refused connection resets the cookie to 0.
    DWORD cookie = 99;
    EXPECT_EQ(m_point->Advise(stream, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
}

TEST_F(ComEvents, PointKeepsItsContainerAlive)
{
    bool destroyed = false;
    CTestSource::s_destroyed = &destroyed;
    m_source.Release();
    EXPECT_FALSE(destroyed); // the connection point still holds the object
    auto a = makeSink("a");
    DWORD cookie = 0;
    // Connecting still works when the point is all that keeps the source alive.
    EXPECT_EQ(m_point->Advise(static_cast<IDispatch*>(a.p), &cookie), S_OK);
    m_point.Release();
    // Dropping the point ends the source even though a sink is still connected, so a connection
    // alone doesn't hold its source.
    EXPECT_TRUE(destroyed);
    // The flag is a local variable, so the pointer must be reset before the test returns, or a
    // source destroyed later would write to a dead variable. The checks above are EXPECTs, which
    // don't skip this line on failure.
    CTestSource::s_destroyed = nullptr;
}

TEST(ComEnumerators, EnumVariant)
{
    const CComVariant items[] = {CComVariant(1), CComVariant("two"), CComVariant(3.0)};
    CComPtr<IEnumVARIANT> e;
    ASSERT_EQ(KvCreateEnumVariant(items, 3, &e), S_OK);
    VARIANT got[2];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].lVal, 1);
    EXPECT_EQ(KvBstrView(got[1].bstrVal), u"two");
    // Next fills the array without regard to old contents, so the string has to be freed before
    // the slots are used again.
    VariantClear(&got[0]);
    VariantClear(&got[1]);

    CComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // One item is left, so a request for two ends short with S_FALSE and a count of 1.
    EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].dblVal, 3.0);
    VariantClear(&got[0]);
    // the clone continues from where its source was when it was cloned
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].vt, VT_R8);
    VariantClear(&got[0]);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    // Only the third item remains. Skipping two runs off the end, which leaves nothing for the
    // next read.
    EXPECT_EQ(e->Skip(2), S_FALSE);
    EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST(ComEnumerators, EnumStringGivesTaskMemory)
{
    CComPtr<IEnumString> e;
    ASSERT_EQ(KvCreateEnumString({u"alpha", u"", u"gamma"}, &e), S_OK);
    LPOLESTR got[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(3, got, &fetched), S_OK);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(std::u16string_view(got[0]), u"alpha");
    EXPECT_EQ(std::u16string_view(got[1]), u"");
    EXPECT_EQ(std::u16string_view(got[2]), u"gamma");
    // The strings come from the COM task allocator and belong to the caller, including the empty
    // one.
    for (LPOLESTR s : got)
        CoTaskMemFree(s);
    EXPECT_EQ(e->Next(2, got, nullptr), E_POINTER); // more than one item needs the count
}

TEST(ComMemoryStream, ReadWriteSeek)
{
    CComPtr<IStream> s;
    // A caller's own memory handle is not supported; null asks for a new, growing stream.
    EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<void*>(1), TRUE, &s), E_INVALIDARG);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG n = 0;
    EXPECT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    ULARGE_INTEGER position{};
    // Five back from the end of 11 bytes is position 6, the start of "world".
    EXPECT_EQ(s->Seek(LARGE_INTEGER{-5}, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 6u);
    char buffer[16] = {};
    // Ten bytes are asked for and five remain, so the read is short: S_FALSE with n at 5.
    EXPECT_EQ(s->Read(buffer, 10, &n), S_FALSE);
    EXPECT_EQ(std::string(buffer, n), "world");
    EXPECT_EQ(s->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    // writing past the end leaves zeros in the gap
    EXPECT_EQ(s->Seek(LARGE_INTEGER{13}, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Write("!", 1, nullptr), S_OK);
    STATSTG stat{};
    EXPECT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    // The data ended at 11 and one byte was written at 13, which makes 14, with bytes 11 and 12 as
    // the gap.
    EXPECT_EQ(stat.cbSize.QuadPart, 14u);

    CComPtr<IStream> clone;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Seek(LARGE_INTEGER{11}, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(clone->Read(buffer, 3, &n), S_OK);
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\0!", 3));

    IStream* fromBytes = SHCreateMemStream(reinterpret_cast<const BYTE*>("abc"), 3);
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(fromBytes->Read(buffer, 3, &n), S_OK);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // The stream came back as a raw pointer with one reference, which the caller releases.
    fromBytes->Release();
}

} // namespace
