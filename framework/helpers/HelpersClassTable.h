// HelpersClassTable: every COM class of the general helpers library, with the
// name the object loader's factory serves it under (or none). The module's
// server entry points, OmnivellGetObject and the library's own creation of its
// classes all read this one table. Read-only after load; any thread.
#pragma once

#include <com/Com.h>

#include <span>

struct KvHelpersClass {
    KvComClassEntry com;        // registration facts and creation function
    const char16_t* loaderName; // served by OmnivellGetObject under this name; null: COM only
};

// A row of the table for class C (a CComCoClass with KV_DECLARE_REGISTRY).
#define KV_HELPERS_CLASS(C, loaderName) KvHelpersClass{{&C::_getClassInfo, &C::_createInstance}, loaderName}

std::span<const KvHelpersClass> kvHelpersClasses();

// A new object of the library's class clsid, asked for riid (one reference);
// REGDB_E_CLASSNOTREG when the library has no such class.
HRESULT kvHelpersCreateObject(REFCLSID clsid, REFIID riid, void** object);
