// ComInterfaces: the standard COM and Automation interfaces the framework uses:
// IDispatch, IDispatchEx, error info, enumerators, connection points, IStream,
// IPropertyBag, IPersist(PropertyBag), ISpecifyPropertyPages, IProvideClassInfo2
// (default source interface only; there are no type libraries), and our
// IDispatchMembers (a dispatch object's member table).
// Declarations only; objects are used on the user-interface thread.
#pragma once

#include "ComMemory.h"
#include "Variant.h"

// Fixes the vtable layouts, interface ids and plain structs that callers and implementers of COM
// objects must agree on. The interfaces descend from IUnknown, and their methods return an HRESULT
// and pass results back through pointer parameters. Method order and signatures are the binary
// contract: a method moved or inserted shifts the later slots for code built against the old
// order. The destructors are protected and not virtual, so an object ends through Release rather
// than delete, and no destructor takes a vtable slot. Late-bound calls run from name to DISPID to
// Invoke, and event hookup runs from container to connection point to Advise and its cookie.
struct DispInterface; // DispatchTable.h

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// A property put passes the new value as a named argument with this id: cNamedArgs is 1 and
// rgdispidNamedArgs[0] is DISPID_PROPERTYPUT.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;
constexpr DISPID DISPID_EVALUATE = -5;
constexpr DISPID DISPID_CONSTRUCTOR = -6;
constexpr DISPID DISPID_DESTRUCTOR = -7;
constexpr DISPID DISPID_COLLECT = -8;
constexpr DISPID DISPID_THIS = -613;
// Shares -1 with DISPID_UNKNOWN. As the input of GetNextDispID it means "start from the
// beginning"; as the output of a name lookup it means "no such name".
constexpr DISPID DISPID_STARTENUM = -1;

// These are bits, so test them with & rather than ==. A script caller that can't tell a method
// from a property may pass 0x1 | 0x2 = 0x3.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr WORD DISPATCH_CONSTRUCT = 0x4000;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

struct DISPPARAMS {
    VARIANTARG* rgvarg; // arguments in reverse order: rgvarg[0] is the last one
    // Named arguments come first in rgvarg: rgdispidNamedArgs[i] names rgvarg[i].
    DISPID* rgdispidNamedArgs;
    // Counts named and positional arguments together. With cArgs 3 and cNamedArgs 1, rgvarg[0] is
    // the named one and the first positional argument is rgvarg[2].
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled by the callee when Invoke answers DISP_E_EXCEPTION. The three BSTRs then belong to the
// caller, who frees them.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    // When not null, the caller runs this before reading the strings, so that the callee can put
    // off building them.
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

struct ITypeInfo; // no type libraries: GetTypeInfo answers E_NOTIMPL

KV_DEFINE_IID(IDispatch, "00020400-0000-0000-C000-000000000046")
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    // names[0] is the member and any further names are its parameters. ids must have room for
    // count entries.
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    // The argument index reported through argError counts as rgvarg does, from the end: with three
    // arguments, a bad first one is reported as 2. A caller that wants no return value passes a
    // null result.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

struct IServiceProvider;

// IDispatchEx flags.
constexpr DWORD fdexNameCaseSensitive = 0x1;
// Asks GetDispID to create the member when the name does not exist yet, which is how script adds
// properties to an object.
constexpr DWORD fdexNameEnsure = 0x2;
constexpr DWORD fdexNameImplicit = 0x4;
constexpr DWORD fdexNameCaseInsensitive = 0x8;
// The fdexName, fdexProp and fdexEnum groups reuse the same low bits, so a flag has meaning only
// with the method it belongs to. Here the bits come in can/cannot pairs: a readable property that
// can't be written is 0x1 | 0x8 = 0x9.
constexpr DWORD fdexPropCanGet = 0x1;
constexpr DWORD fdexPropCannotGet = 0x2;
constexpr DWORD fdexPropCanPut = 0x4;
constexpr DWORD fdexPropCannotPut = 0x8;
constexpr DWORD fdexPropCanPutRef = 0x10;
constexpr DWORD fdexPropCannotPutRef = 0x20;
constexpr DWORD fdexPropNoSideEffects = 0x40;
constexpr DWORD fdexPropDynamicType = 0x80;
constexpr DWORD fdexPropCanCall = 0x100;
constexpr DWORD fdexPropCannotCall = 0x200;
constexpr DWORD fdexPropCanConstruct = 0x400;
constexpr DWORD fdexPropCannotConstruct = 0x800;
constexpr DWORD fdexPropCanSourceEvents = 0x1000;
constexpr DWORD fdexPropCannotSourceEvents = 0x2000;
constexpr DWORD fdexEnumDefault = 0x1;
constexpr DWORD fdexEnumAll = 0x2;

KV_DEFINE_IID(IDispatchEx, "A6EF9860-C720-11D0-9337-00A0C90DCAA9")
struct IDispatchEx : IDispatch {
    virtual HRESULT GetDispID(BSTR name, DWORD flags, DISPID* id) = 0;
    // Unlike Invoke it has no riid and no argError. Instead the caller can hand in a service
    // provider through which the callee reaches the caller's context.
    virtual HRESULT InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, IServiceProvider* caller) = 0;
    virtual HRESULT DeleteMemberByName(BSTR name, DWORD flags) = 0;
    virtual HRESULT DeleteMemberByDispID(DISPID id) = 0;
    // fetch is a mask of the fdexProp bits the caller wants answered.
    virtual HRESULT GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) = 0;
    virtual HRESULT GetMemberName(DISPID id, BSTR* name) = 0;
    // Enumeration starts with DISPID_STARTENUM and passes each returned id back in; S_FALSE marks
    // the end.
    virtual HRESULT GetNextDispID(DWORD flags, DISPID id, DISPID* next) = 0;
    virtual HRESULT GetNameSpaceParent(IUnknown** parent) = 0;

protected:
    ~IDispatchEx() = default;
};

// Our own: the static member table behind a dispatch object (DispatchTable.h),
// so the script bridge can tell methods from properties. IDispatchImpl answers it.
KV_DEFINE_IID(IDispatchMembers, "6B1F2C0E-9D4A-4E55-8C1B-3A7E5D2F9041")
struct IDispatchMembers : IUnknown {
    // The table comes back as a plain const pointer with no reference to give back; the interface
    // pointer it was asked through still needs its Release.
    virtual HRESULT GetDispInterface(const DispInterface** table) = 0;

protected:
    ~IDispatchMembers() = default;
};

// Default source interface of an event source. Only GetGUID is served.
constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
KV_DEFINE_IID(IProvideClassInfo, "B196B283-BAB4-101A-B69C-00AA00341D07")
struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};
KV_DEFINE_IID(IProvideClassInfo2, "A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851")
struct IProvideClassInfo2 : IProvideClassInfo {
    // With GUIDKIND_DEFAULT_SOURCE_DISP_IID the answer is the event interface's id, which a host
    // can pass straight to FindConnectionPoint.
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

// ---- error information (thread-local, see ErrorInfo.h)
KV_DEFINE_IID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119")
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

// The writing side of an error object. The filled object is then queried for IErrorInfo, the
// reading side.
KV_DEFINE_IID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119")
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

KV_DEFINE_IID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119")
struct ISupportErrorInfo : IUnknown {
    // Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so callers must compare with
    // S_OK.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// ---- enumerators
KV_DEFINE_IID(IEnumVARIANT, "00020404-0000-0000-C000-000000000046")
struct IEnumVARIANT : IUnknown {
    // S_FALSE means fewer than count items were left, and fetched tells how many are valid. COM
    // allows a null fetched only when count is 1. The receiver clears the returned variants.
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    // The copy starts at the current position, and from then on the two advance independently.
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

// Strings handed out by Next are task memory (CoTaskMemFree).
KV_DEFINE_IID(IEnumString, "00000101-0000-0000-C000-000000000046")
struct IEnumString : IUnknown {
    virtual HRESULT Next(ULONG count, LPOLESTR* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumString** copy) = 0;

protected:
    ~IEnumString() = default;
};

// ---- connection points
struct IConnectionPointContainer;

struct CONNECTDATA {
    // When this comes from IEnumConnections::Next, it carries a reference that the receiver
    // releases.
    IUnknown* pUnk;
    DWORD dwCookie;
};

KV_DEFINE_IID(IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07")
struct IEnumConnections : IUnknown {
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

protected:
    ~IEnumConnections() = default;
};

KV_DEFINE_IID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07")
struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The point keeps a reference to the sink until Unadvise gets the cookie back. A sink that
    // also holds the source forms a cycle, which lasts until that call.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

KV_DEFINE_IID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07")
struct IEnumConnectionPoints : IUnknown {
    // The returned points carry references that the receiver releases.
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

KV_DEFINE_IID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07")
struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    // Takes the id of the outgoing interface, the one the sink implements, not an interface of the
    // container itself.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// ---- streams
union LARGE_INTEGER {
    // Signed, because Seek can move backwards; sizes and positions use the unsigned union below.
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;

struct STATSTG {
    LPOLESTR pwcsName; // task memory, null with STATFLAG_NONAME
    DWORD type;
    ULARGE_INTEGER cbSize;
    // A tick is 100 nanoseconds, so one second is 10,000,000.
    std::uint64_t mtime, ctime, atime; // FILETIME ticks
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

KV_DEFINE_IID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")
struct ISequentialStream : IUnknown {
    // Fewer bytes than asked may arrive at the end of the stream, so go by the count in read, not
    // by the HRESULT alone.
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

KV_DEFINE_IID(IStream, "0000000C-0000-0000-C000-000000000046")
struct IStream : ISequentialStream {
    // In a 100-byte stream, move -10 from STREAM_SEEK_END lands at 90. Move 0 from STREAM_SEEK_CUR
    // just reports the position.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    // Copies from this stream's current position to the target's and advances both.
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    // The clone shares the bytes but has a seek position of its own.
    virtual HRESULT Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};

// ---- property bags
KV_DEFINE_IID(IErrorLog, "3127CA40-446E-11CE-8135-00AA004BB851")
struct IErrorLog : IUnknown {
    virtual HRESULT AddError(LPCOLESTR property, EXCEPINFO* exception) = 0;

protected:
    ~IErrorLog() = default;
};

KV_DEFINE_IID(IPropertyBag, "55272A00-42CB-11CE-8135-00AA004BB851")
struct IPropertyBag : IUnknown {
    // value->vt is input too: it names the type wanted, with VT_EMPTY for whatever is stored. The
    // caller must therefore initialize the variant before the call.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

// ---- persistence and property pages
KV_DEFINE_IID(IPersist, "0000010C-0000-0000-C000-000000000046")
struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

// An object whose properties are kept by name in its host's property bag.
KV_DEFINE_IID(IPersistPropertyBag, "37D84F60-42CB-11CE-8135-00AA004BB851")
struct IPersistPropertyBag : IPersist {
    // Called in place of Load when the host has no saved properties; an object gets one or the
    // other, not both.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    // clearDirty tells the object whether to count itself as saved afterwards. saveAllProperties
    // asks for values that still equal their defaults as well.
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

// Counted class ids; pElems is CoTaskMemAlloc memory the receiver frees.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

// The property pages an object lists (pages themselves are not shown on this platform).
KV_DEFINE_IID(ISpecifyPropertyPages, "B196B28B-BAB4-101A-B69C-00AA00341D07")
struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};
