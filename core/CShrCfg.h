// The per-process registry of named shared objects: libraries of one process
// find each other's objects (the translator, the public events) by name.
// Process-local memory owned by Basalon; entries are valid in this process only.
// Guarded by the registry's own mutex; any thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

// The object registered under name in this process, or null.
KV_EXPORT void* FindSharedObject(const CString& name);
// First registration under a name wins; false for an empty name or a taken one.
KV_EXPORT bool RegisterSharedObject(const CString& name, void* object);
// Removes the entry when it holds object; false otherwise.
KV_EXPORT bool UnregisterSharedObject(const CString& name, void* object);
