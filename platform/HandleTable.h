// CHandleTable: the process-wide table behind 32-bit handles. Window handles
// (HWND) resolve to the widget while it lives and to null after; in-process
// objects passed in a 4-byte integer get typed tokens. Tokens are never reused
// (0 is never a token; the counter starts at 0x10000 so small stray integers
// are refused). Thread-safe; a window handle's widget is used on the UI thread.
//
// Object tokens are typed by the C++ type they are registered as (its type_info
// name, the same in every library of the process): resolve<T> answers only for
// exactly that T, and the HRESULT form refuses an unknown, released or mistyped
// token with E_INVALIDARG. The table does not own objects: whoever registers one
// releases its token before the object goes away. A widget's token is dropped
// by the table itself when the widget is destroyed.
#pragma once

#include "KvExport.h"
#include "Win32Error.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

class QWidget;

class KV_EXPORT CHandleTable {
public:
    static CHandleTable& instance();

    CHandleTable(const CHandleTable&) = delete;
    CHandleTable& operator=(const CHandleTable&) = delete;

    // The widget's handle: the same token for the widget's whole life, a new one
    // for a new widget even at a reused address. 0 for null, or when the table
    // has run out of tokens.
    std::uint32_t windowHandle(QWidget* widget);
    // The live widget of a window handle; null for a dead window, an unknown
    // token, or an object token.
    QWidget* window(std::uint32_t handle) const;

    template<class T>
    std::uint32_t registerObject(T* object)
    {
        return _registerObject(const_cast<void*>(static_cast<const void*>(object)), typeid(T).name());
    }

    // The object registered as exactly T under this token, else null.
    template<class T>
    T* resolve(std::uint32_t token) const
    {
        return static_cast<T*>(_resolveObject(token, typeid(T).name()));
    }

    // COM-boundary form: S_OK with the object, or E_INVALIDARG with *out null.
    template<class T>
    HRESULT resolve(std::uint32_t token, T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = resolve<T>(token);
        return *out ? S_OK : E_INVALIDARG;
    }

    // Forgets an object token (or a window handle); the number is not handed out again.
    void release(std::uint32_t token);

private:
    CHandleTable();
    ~CHandleTable();

    std::uint32_t _registerObject(void* object, const char* typeName);
    void* _resolveObject(std::uint32_t token, const char* typeName) const;

    class CImp;
    std::unique_ptr<CImp> m_imp;
};
