// ErrorInfo: the calling thread's COM error information (SetErrorInfo /
// GetErrorInfo), the error object behind it, and the report helpers a method
// calls before it returns a failure. GetErrorInfo hands the object over and
// clears the slot, so a stale error never answers for a later call. Per thread;
// the object is apartment-bound.
#pragma once

#include "ComInterfaces.h"

KV_EXPORT HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// S_FALSE and null when the thread holds none.
KV_EXPORT HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
KV_EXPORT HRESULT CreateErrorInfo(ICreateErrorInfo** info);

// Sets error information (source: the class's ProgID when registered, else
// empty; the interface id as GUID) and answers `hr`, so a method can
// `return AtlReportError(CLSID_X, u"text", IID_IX, E_INVALIDARG);`.
KV_EXPORT HRESULT AtlReportError(REFCLSID clsid, LPCOLESTR description, REFIID iid = GUID_NULL, HRESULT hr = E_FAIL);
KV_EXPORT HRESULT AtlReportError(REFCLSID clsid, const char* description, REFIID iid = GUID_NULL, HRESULT hr = E_FAIL);

// Fills `exception` from the thread's error information (taking it) for a failed
// call with result `hr`; without error information only scode and a system text.
KV_EXPORT void KvFillExcepInfo(EXCEPINFO* exception, HRESULT hr);
// Frees the strings of an EXCEPINFO and zeroes it.
KV_EXPORT void KvClearExcepInfo(EXCEPINFO* exception);
