// The type library entry of the control library in HKEY_CLASSES_ROOT
// ("TypeLib\{...}\1.0": its help string, flags, module path and help folder).
// There are no type library files here (dispatch tables serve the members);
// the entry records that the library is registered, and unregistering a
// library that is not fails. Called by the server entry points only.
#pragma once

#include <com/ComTypes.h>

#include <string>

// Writes the entry for the module at modulePath; SELFREG_E_TYPELIB when it cannot.
HRESULT KorvaneViewRegisterTypeLib(const std::string& modulePath);
// Removes version 1.0 of the entry; a failure (TYPE_E_REGISTRYACCESS) when it is not there.
HRESULT KorvaneViewUnregisterTypeLib();
// True when version 1.0 of the entry exists.
bool KorvaneViewIsTypeLibRegistered();
