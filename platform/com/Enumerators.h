// Enumerators: ready IEnumVARIANT and IEnumString objects over copies of the
// caller's items (a collection's _NewEnum, a key list). Next hands out copies:
// VARIANTs the caller clears, strings in task memory the caller frees.
// Apartment-bound like every object.
#pragma once

#include "ComInterfaces.h"

#include <string>
#include <vector>

KV_EXPORT HRESULT KvCreateEnumVariant(const VARIANT* items, ULONG count, IEnumVARIANT** enumerator);
KV_EXPORT HRESULT KvCreateEnumString(const std::vector<std::u16string>& items, IEnumString** enumerator);
