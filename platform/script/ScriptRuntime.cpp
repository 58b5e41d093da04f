// The heap's life, entering script from C++, script blocks, named items,
// event connections and error reports. Everything here is reached through
// protected calls: no Duktape error ever jumps over these C++ frames.
#include "ScriptRuntime_p.h"

#include <com/ComObject.h>
#include <com/DispatchTable.h>
#include <TextConv.h>

#include <algorithm>
#include <atomic>
#include <charconv>

namespace {

void s_fatal(void*, const char* message)
{
    std::fprintf(stderr, "script engine: fatal Duktape error: %s\n", message ? message : "");
    std::abort();
}

// ---- the error handed to the site
class CScriptError : public CComObjectRoot, public IActiveScriptError {
public:
    BEGIN_COM_MAP(CScriptError)
        COM_INTERFACE_ENTRY(IActiveScriptError)
    END_COM_MAP()

    void set(const ScriptErrorReport& report) { m_report = report; }

    HRESULT GetExceptionInfo(EXCEPINFO* exception) noexcept override
    {
        if (!exception)
            return E_POINTER;
        *exception = EXCEPINFO{};
        exception->bstrSource = SysAllocStringLen(m_report.source.data(), UINT(m_report.source.size()));
        exception->bstrDescription = SysAllocStringLen(m_report.description.data(), UINT(m_report.description.size()));
        exception->scode = m_report.scode;
        return S_OK;
    }
    // Answers S_OK with zeros when the report has no position; GetSourceLineText is the call that
    // tells the difference, with E_FAIL.
    HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) noexcept override
    {
        if (context)
            *context = m_report.context;
        if (line)
            *line = m_report.line;
        if (column)
            *column = m_report.column;
        return S_OK;
    }
    HRESULT GetSourceLineText(BSTR* text) noexcept override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        if (!m_report.hasPosition)
            return E_FAIL;
        *text = SysAllocStringLen(m_report.lineText.data(), UINT(m_report.lineText.size()));
        return S_OK;
    }

private:
    // A copy, so a site that keeps this object after OnScriptError returns can still read it, even
    // once the runtime is gone.
    ScriptErrorReport m_report;
};

// [key] -> [global[key]]; under duk_safe_call, which runs in the caller's frame.
duk_ret_t s_globalProperty(duk_context* ctx, void*)
{
    duk_push_global_object(ctx);
    // [key global] becomes [global key], the order duk_get_prop needs; it then replaces the key by
    // the value. The read may run a getter that throws, so the caller needs the protected call.
    duk_insert(ctx, -2);
    duk_get_prop(ctx, -2);
    return 1;
}

// ---- a connection of one `item::event` handler
class CEventSinkObject final : public IDispatch {
public:
    // The count starts at zero, so the creator must take a reference at once, as connectEvents
    // does with a CComPtr. The runtime is held weakly: a connection point that keeps the sink too
    // long does not keep the heap alive.
    CEventSinkObject(std::weak_ptr<CScriptRuntime> runtime, IDispatch* item, REFIID source, DISPID event,
                     std::u16string function)
        : m_runtime(std::move(runtime)), m_item(item), m_source(source), m_event(event), m_function(std::move(function))
    {
    }
    ~CEventSinkObject() = default;
    CEventSinkObject(const CEventSinkObject&) = delete;
    CEventSinkObject& operator=(const CEventSinkObject&) = delete;

    // The connection point asks for the source interface first, then for IDispatch.
    HRESULT QueryInterface(REFIID riid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != m_source)
            return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() noexcept override { return ++m_refCount; }
    ULONG Release() noexcept override
    {
        const ULONG count = --m_refCount;
        if (count == 0)
            delete this; // the COM contract: the last Release ends the object
        return count;
    }

    HRESULT GetTypeInfoCount(UINT* count) noexcept override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                   UINT*) noexcept override
    {
        if (id != m_event)
            return S_OK; // another event of the same interface: not ours
        try {
            // The strong reference lasts for the whole call, so a runtime closed by the handler is
            // not destroyed while ctx is in use. Once the runtime is closing, the objects behind
            // script are being released and no handler may start.
            const std::shared_ptr<CScriptRuntime> rt = m_runtime.lock();
            if (!rt || rt->isClosing())
                return E_UNEXPECTED;
            duk_context* ctx = rt->ctx();
            const UINT count = params ? params->cArgs : 0;
            if (!duk_check_stack(ctx, duk_idx_t(8 + count)))
                return E_OUTOFMEMORY;
            DukStackGuard guard(ctx);
            // The function is looked up by name at each event, so a later script block that
            // defines the same handler again takes effect without a new connection.
            kvDukPushString16(ctx, m_function);
            // the renamed declaration, read under protection: script may have replaced it by an accessor
            if (duk_safe_call(ctx, s_globalProperty, nullptr, 1, 1) != DUK_EXEC_SUCCESS || !duk_is_callable(ctx, -1)) {
                duk_pop(ctx);
                return DISP_E_MEMBERNOTFOUND;
            }
            rt->pushDispatch(m_item); // `this` is the item
            for (UINT i = count; i-- > 0;)
                rt->pushVariant(params->rgvarg[i]); // rgvarg is reversed: script order is last to first
            return rt->callScript(duk_idx_t(count), result, exception);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    std::atomic<ULONG> m_refCount{0};
    std::weak_ptr<CScriptRuntime> m_runtime;
    CComPtr<IDispatch> m_item;
    IID m_source{};
    DISPID m_event = 0;
    std::u16string m_function;
};

// Reads what a report needs from the thrown value: [err] -> [description number line file same]
duk_ret_t s_errorFields(duk_context* ctx, void*)
{
    const duk_idx_t err = duk_get_top_index(ctx); // safe calls run in the caller's frame
    // Each path leaves exactly one value for the description and one for the number, so the
    // offsets in describeError hold. A string `description` wins over `message`, and a value with
    // neither is converted, which may run a script's toString.
    if (duk_is_object(ctx, err)) {
        duk_get_prop_string(ctx, err, "description");
        if (!duk_is_string(ctx, -1)) {
            duk_pop(ctx);
            duk_get_prop_string(ctx, err, "message");
            if (!duk_is_string(ctx, -1)) {
                duk_pop(ctx);
                duk_dup(ctx, err);
                duk_to_string(ctx, -1);
            }
        }
        duk_get_prop_string(ctx, err, "number");
    } else {
        duk_dup(ctx, err);
        duk_to_string(ctx, -1);
        duk_push_undefined(ctx);
    }
    // Only real Error values are asked for a position; a plain object with a `lineNumber` property
    // of its own could mislead the report.
    if (duk_is_error(ctx, err)) {
        duk_get_prop_string(ctx, err, "lineNumber");
        duk_get_prop_string(ctx, err, "fileName");
    } else {
        duk_push_undefined(ctx);
        duk_push_undefined(ctx);
    }
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvLastThrown");
    // True when this very value was the last one given to recordThrow. The stash can hold an older
    // value, so describeError uses the recorded line just when this holds.
    const bool same = duk_samevalue(ctx, err, -1);
    duk_pop_2(ctx);
    duk_push_boolean(ctx, same);
    return 5;
}

// The error's kind when the value carries no number of its own (JScript's numbers).
SCODE s_defaultScode(duk_context* ctx, duk_idx_t err, bool compile)
{
    if (compile)
        return SCODE(0x800A03EAu); // syntax error
    switch (duk_get_error_code(ctx, err)) {
    case DUK_ERR_TYPE_ERROR:
        return SCODE(0x800A138Fu); // object expected
    case DUK_ERR_REFERENCE_ERROR:
        return SCODE(0x800A1391u); // undefined name
    case DUK_ERR_SYNTAX_ERROR:
        return SCODE(0x800A03EAu);
    case DUK_ERR_RANGE_ERROR:
        return SCODE(0x800A13A7u); // out of range / stack
    default:
        return SCODE(0x800A139Eu); // exception thrown and not caught
    }
}

std::vector<std::u16string> s_splitLines(std::u16string_view text)
{
    // The result has one entry more than there are newlines: "a\r\nb\n" gives a, b and an empty
    // line, and empty text gives one empty line. Line N of a block, counted from 1, is therefore
    // entry N - 1.
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\n', start);
        std::u16string line(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Reverses kvScriptBlockName: `kvscript:12` gives 12. `kvscript:`, `kvscript:12x`, a number too
// large for size_t and a name without the prefix give nothing.
std::optional<std::size_t> s_blockIndex(std::u16string_view fileName)
{
    const std::u16string_view prefix = u"kvscript:";
    if (fileName.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::size_t value = 0;
    const std::string digits = utf16ToUtf8(fileName.substr(prefix.size()));
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

void s_fillException(EXCEPINFO* exception, const ScriptErrorReport& report)
{
    if (!exception)
        return;
    *exception = EXCEPINFO{};
    exception->bstrSource = SysAllocStringLen(report.source.data(), UINT(report.source.size()));
    exception->bstrDescription = SysAllocStringLen(report.description.data(), UINT(report.description.size()));
    exception->scode = report.scode;
}

} // namespace

std::string kvScriptBlockName(std::size_t index) { return "kvscript:" + std::to_string(index); }

std::shared_ptr<CScriptRuntime> CScriptRuntime::create(IActiveScriptSite* site)
{
    std::shared_ptr<CScriptRuntime> rt(new CScriptRuntime());
    rt->m_site = site;
    // The runtime's address becomes the heap's user data, which from() reads back, so the object
    // must stay at one address; it is owned by a shared_ptr from the start. Null allocators select
    // Duktape's default ones.
    rt->m_heap.reset(duk_create_heap(nullptr, nullptr, nullptr, rt.get(), s_fatal));
    if (!rt->m_heap)
        return nullptr;
    rt->_installGlobals();
    return rt;
}

CScriptRuntime& CScriptRuntime::from(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<CScriptRuntime*>(functions.udata);
}

void CScriptRuntime::shutdown()
{
    // Set first, so that calls coming in while objects are released see a closing runtime: the
    // event sink refuses and runPending stops. A second run finds the lists and maps empty, as
    // when the destructor follows an explicit Close.
    m_closing = true;
    disconnectEvents();
    m_items.clear();
    // Release outside the maps: a released object may release our wrappers, which look at the maps.
    auto holders = std::move(m_holders);
    m_holders.clear();
    m_holderByObject.clear();
    m_proxyByIdentity.clear();
    holders.clear();
}

CScriptRuntime::~CScriptRuntime()
{
    shutdown();
    m_heap.reset(); // finalizers that run now find no holders left
    m_site.Release();
}

void CScriptRuntime::enter()
{
    // The depth counts nested entries even without a site, so enter and leave stay balanced.
    // Script calling an object that fires an event back into script goes 1, 2, 1, 0: the site
    // hears one enter and one leave.
    if (m_depth++ == 0 && m_site)
        kvHostCall([&] { return m_site->OnEnterScript(); }); // a notice: its failure stops nothing
}

void CScriptRuntime::leave()
{
    if (--m_depth == 0 && m_site)
        kvHostCall([&] { return m_site->OnLeaveScript(); });
}

HRESULT CScriptRuntime::callScript(duk_idx_t argCount, VARIANT* result, EXCEPINFO* exception, bool alwaysReport)
{
    const std::shared_ptr<CScriptRuntime> self = shared_from_this(); // a Close inside the script must not end us
    duk_context* ctx = m_heap.get();
    DukStackGuard guard(ctx, -(argCount + 2));
    if (result)
        VariantInit(result);
    enter();
    // On success or failure, duk_pcall_method replaces the function, `this` and the arguments by
    // one value, the result or the error. leave() comes before either is handled, so m_depth == 0
    // below means that no outer script is running.
    const duk_int_t rc = duk_pcall_method(ctx, argCount);
    leave();
    if (rc == DUK_EXEC_SUCCESS) {
        // A result that cannot be converted becomes an empty VARIANT; the call still counts as a
        // success because the script did run.
        if (result && FAILED(toVariant(-1, result)))
            VariantInit(result);
        duk_pop(ctx);
        return S_OK;
    }
    const ScriptErrorReport report = describeError(false, 0);
    duk_pop(ctx);
    // An inner failure is not reported here but answered to the caller, which may be a call made
    // by an outer script. Reporting waits for the outermost entry unless the caller asks for it
    // regardless.
    if (alwaysReport || m_depth == 0)
        reportError(report);
    s_fillException(exception, report);
    return DISP_E_EXCEPTION;
}

HRESULT CScriptRuntime::parse(std::u16string_view code, DWORD cookie, ULONG startLine, bool runNow,
                              EXCEPINFO* exception)
{
    duk_context* ctx = m_heap.get();
    DukStackGuard guard(ctx);
    ScriptPrepassResult prepared = prepareJScriptText(code);
    const std::size_t index = m_blocks.size();
    Block block;
    block.cookie = cookie;
    block.startLine = startLine;
    block.lines = s_splitLines(code);
    block.handlers = std::move(prepared.handlers);
    // The block is stored before compiling because describeError needs its cookie and lines for a
    // syntax error. Failed blocks keep their place too, so an index stays valid both in the file
    // name and as the kvPending key.
    m_blocks.push_back(std::move(block));

    const std::string text = kvCesu8FromUtf16(prepared.text);
    const std::string name = kvScriptBlockName(index);
    duk_push_lstring(ctx, name.data(), name.size());
    if (duk_pcompile_lstring_filename(ctx, 0, text.data(), text.size()) != 0) {
        const ScriptErrorReport report = describeError(true, index);
        duk_pop(ctx);
        m_blocks[index].handlers.clear(); // nothing of a block that did not compile is connected
        reportError(report);
        s_fillException(exception, report);
        return OLESCRIPT_E_SYNTAX;
    }
    // The stash keeps the compiled function reachable for the garbage collector until it runs.
    // With [function stash kvPending] on the stack, -3 copies the function, and the three pops
    // then clear them all.
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "kvPending");
    duk_dup(ctx, -3);
    duk_put_prop_index(ctx, -2, duk_uarridx_t(index));
    duk_pop_3(ctx);
    m_pending.push_back(index);
    // Runs the whole queue, so blocks compiled earlier run before this one, and the failure of an
    // earlier block also shows in the answer.
    return runNow ? runPending() : S_OK;
}

HRESULT CScriptRuntime::runPending()
{
    duk_context* ctx = m_heap.get();
    HRESULT hr = S_OK;
    while (!m_pending.empty() && !m_closing) {
        const std::size_t index = m_pending.front();
        // Taken off the queue before the call: the script may lead back to parse or runPending,
        // which must not find this block still waiting. The queue is read afresh on each pass for
        // the same reason.
        m_pending.erase(m_pending.begin());
        // Marked before the run because function declarations exist from the moment the block
        // starts, so the handlers of a block that throws halfway can still be connected.
        m_blocks[index].ran = true;
        DukStackGuard guard(ctx);
        duk_push_global_stash(ctx);
        duk_get_prop_string(ctx, -1, "kvPending");
        duk_get_prop_index(ctx, -1, duk_uarridx_t(index));
        // Removing the entry leaves the stack as the place that holds the function. The two
        // removes turn [stash kvPending function] into [function], and the global object is then
        // pushed as `this`.
        duk_del_prop_index(ctx, -2, duk_uarridx_t(index));
        duk_remove(ctx, -2);
        duk_remove(ctx, -2);
        duk_push_global_object(ctx);
        // A failed block does not stop those after it. alwaysReport asks for the failure to be
        // reported even when another script is still running further out.
        if (FAILED(callScript(0, nullptr, nullptr, true)))
            hr = SCRIPT_E_REPORTED;
    }
    return hr;
}

ScriptErrorReport CScriptRuntime::describeError(bool compile, std::size_t block)
{
    duk_context* ctx = m_heap.get();
    DukStackGuard guard(ctx);
    ScriptErrorReport report;
    report.source = compile ? u"JScript compilation error" : u"JScript runtime error";
    report.scode = s_defaultScode(ctx, -1, compile);

    // The safe call consumes its argument, so it gets a copy and the error itself stays on top for
    // the caller to pop.
    duk_dup_top(ctx);
    if (duk_safe_call(ctx, s_errorFields, nullptr, 1, 5) != DUK_EXEC_SUCCESS) {
        duk_pop_n(ctx, 5); // a failed safe call leaves its error and fills up to the 5 results too
        report.description = u"script error";
        return report;
    }
    // [... err description number line file same]
    report.description = kvDukGetString16(ctx, -5);
    if (compile) {
        // Duktape appends " (line N)" to compile messages; the position is reported apart
        const std::size_t at = report.description.rfind(u" (line ");
        if (at != std::u16string::npos && report.description.back() == u')')
            report.description.erase(at);
    }
    if (duk_is_number(ctx, -4)) {
        // A script may give the number as 2148139021 or as -2146828275; both end as 0x800A000D.
        // The step through int64 keeps the low 32 bits for either sign, where a direct cast of a
        // negative double to unsigned is undefined.
        const double number = duk_get_number(ctx, -4);
        report.scode = SCODE(std::int32_t(std::uint32_t(std::int64_t(number))));
    }
    int line = 0;
    std::optional<std::size_t> index;
    if (compile) {
        line = duk_get_int_default(ctx, -3, 0);
        index = block;
    } else if (duk_get_boolean(ctx, -1) && m_lastThrowLine > 0) {
        line = m_lastThrowLine; // where the value was thrown, whatever kind of value it is
        index = s_blockIndex(m_lastThrowFile);
    } else if (duk_is_number(ctx, -3) && duk_is_string(ctx, -2)) {
        line = duk_get_int(ctx, -3);
        index = s_blockIndex(kvDukGetString16(ctx, -2));
    }
    duk_pop_n(ctx, 5);
    if (line > 0 && index && *index < m_blocks.size()) {
        const Block& b = m_blocks[*index];
        report.hasPosition = true;
        report.context = b.cookie;
        report.line = b.startLine + ULONG(line - 1);
        if (std::size_t(line - 1) < b.lines.size())
            report.lineText = b.lines[std::size_t(line - 1)];
        // Duktape keeps no columns: the statement is taken to start at the line's first character
        const std::size_t first = report.lineText.find_first_not_of(u" \t");
        // Two tabs before `foo()` give column 2; an empty or blank line gives 0.
        report.column = first == std::u16string::npos ? 0 : LONG(first);
    }
    return report;
}

void CScriptRuntime::recordThrow(duk_idx_t value, int line, std::u16string_view fileName)
{
    duk_context* ctx = m_heap.get();
    value = duk_normalize_index(ctx, value);
    duk_push_global_stash(ctx);
    duk_dup(ctx, value);
    // s_errorFields compares a caught value with this one to decide whether the line and file
    // below belong to it, so the three must change together. The stash also keeps the object
    // alive, so its address cannot pass to another error meanwhile.
    duk_put_prop_string(ctx, -2, "kvLastThrown");
    duk_pop(ctx);
    m_lastThrowLine = line;
    m_lastThrowFile.assign(fileName);
}

void CScriptRuntime::reportError(const ScriptErrorReport& report)
{
    if (!m_site)
        return;
    CComObject<CScriptError>* error = nullptr;
    if (FAILED(CComObject<CScriptError>::CreateInstance(&error)))
        return;
    CComPtr<IActiveScriptError> hold(error);
    error->set(report);
    kvHostCall([&] { return m_site->OnScriptError(error); });
}

// ---- named items

const CScriptRuntime::NamedItem* CScriptRuntime::findItem(std::u16string_view name) const
{
    for (const NamedItem& item : m_items)
        if (item.name == name)
            return &item;
    return nullptr;
}

IDispatch* CScriptRuntime::itemObject(NamedItem& item)
{
    // Success is cached in the item; a failure is not, so the next use asks the site again. The
    // pointer returned is borrowed from the item.
    if (!item.object && m_site) {
        // a site that fails here, or throws, leaves the item without object (as if it were unknown)
        CComPtr<IUnknown> unknown;
        if (SUCCEEDED(kvHostCall([&] { return m_site->GetItemInfo(item.name.c_str(), SCRIPTINFO_IUNKNOWN, &unknown, nullptr); })) &&
            unknown)
            kvHostCall([&] { return unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item.object)); });
    }
    return item.object;
}

HRESULT CScriptRuntime::addNamedItem(std::u16string_view name, DWORD flags)
{
    if (name.empty())
        return E_INVALIDARG;
    for (NamedItem& item : m_items)
        if (item.name == name) {
            item.flags = flags; // a second add replaces the first
            item.object.Release();
            item.defined = false;
            return m_started ? defineItems() : S_OK;
        }
    NamedItem item;
    item.name.assign(name);
    item.flags = flags;
    m_items.push_back(std::move(item));
    return m_started ? defineItems() : S_OK;
}

HRESULT CScriptRuntime::defineItems()
{
    for (NamedItem& item : m_items)
        if (!item.defined) {
            item.defined = true;
            _defineItemGlobals(item);
        }
    return S_OK;
}

void CScriptRuntime::connectEvents()
{
    for (const Block& block : m_blocks) {
        if (!block.ran)
            continue;
        for (const ScriptEventHandler& handler : block.handlers) {
            // The function name is the key, so repeated calls connect just what is new, and two
            // blocks with the same handler get one connection. A handler skipped further down is
            // not recorded and is tried again at the next call.
            if (std::find(m_connectedFunctions.begin(), m_connectedFunctions.end(), handler.function) !=
                m_connectedFunctions.end())
                continue;
            NamedItem* item = nullptr;
            for (NamedItem& candidate : m_items)
                if (candidate.name == handler.item && (candidate.flags & SCRIPTITEM_ISSOURCE))
                    item = &candidate;
            IDispatch* object = item ? itemObject(*item) : nullptr;
            if (!object)
                continue;
            // the default source interface names the events; its table maps names to DISPIDs
            CComPtr<IProvideClassInfo2> classInfo;
            CComPtr<IConnectionPointContainer> container;
            IID source{};
            if (FAILED(kvHostCall([&] { return object->QueryInterface(&classInfo.p); })) ||
                FAILED(kvHostCall([&] { return object->QueryInterface(&container.p); })) || !classInfo || !container ||
                FAILED(kvHostCall([&] { return classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source); })))
                continue;
            const DispInterface* table = KvFindDispInterface(source);
            const DispMember* member = table ? KvDispFindMember(*table, handler.event) : nullptr;
            CComPtr<IConnectionPoint> point;
            if (!member || FAILED(kvHostCall([&] { return container->FindConnectionPoint(source, &point); })) || !point)
                continue;
            CComPtr<IDispatch> sink(new CEventSinkObject(weak_from_this(), object, source, member->id, handler.function));
            DWORD cookie = 0;
            if (FAILED(kvHostCall([&] { return point->Advise(sink, &cookie); })))
                continue;
            m_connections.push_back({point, cookie});
            m_connectedFunctions.push_back(handler.function);
        }
    }
}

void CScriptRuntime::disconnectEvents()
{
    // Emptied before the calls, so an Unadvise that leads back here finds nothing to undo twice.
    // Clearing the function names lets a later connectEvents connect the same handlers again.
    auto connections = std::move(m_connections);
    m_connections.clear();
    m_connectedFunctions.clear();
    for (EventConnection& c : connections)
        kvHostCall([&] { return c.point->Unadvise(c.cookie); }); // also reached from the destructor
}
