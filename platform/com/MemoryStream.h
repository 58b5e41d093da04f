// MemoryStream: IStream over memory (CreateStreamOnHGlobal with a null handle,
// SHCreateMemStream). The bytes live in the stream object; it grows on write.
// There are no global memory handles here: a non-null handle is refused.
#pragma once

#include "ComInterfaces.h"

// `global` must be null (E_INVALIDARG otherwise); `deleteOnRelease` is implied.
KV_EXPORT HRESULT CreateStreamOnHGlobal(void* global, BOOL deleteOnRelease, IStream** stream);
// A stream holding a copy of the bytes, positioned at 0; null when memory runs out.
KV_EXPORT IStream* SHCreateMemStream(const BYTE* data, UINT size);
