// ITranslateInterface: turns a translation key into its visible text.
// CTranslateInterfaceWrap lets a class forward translation to a translator
// handed in from outside (not owned). Any thread may translate.
#pragma once

#include <CString.h>
#include <KvExport.h>

class KV_EXPORT ITranslateInterface {
public:
    virtual ~ITranslateInterface() = default;
    virtual CString translate(const CString& key) = 0;
};

class KV_EXPORT CTranslateInterfaceWrapPriv : public ITranslateInterface {
public:
    ~CTranslateInterfaceWrapPriv() override = default;
    // The held translator's text, or the key itself when none is held.
    CString translate(const CString& key) override;

protected:
    ITranslateInterface* m_translator = nullptr; // not owned
};

class KV_EXPORT CTranslateInterfaceWrap : public CTranslateInterfaceWrapPriv {
public:
    // Null is allowed: keys then come back unchanged. The holder never frees it.
    virtual void setTranslateInterface(ITranslateInterface* translator);
};

// The name under which the main program publishes its translation object.
inline constexpr const char* kSharedTranslationName =
    "Shared_Translation_Object_3881EF13_A158_4197_8B58_4BCCF35EB620";

// The translation object this process published, or null. Not cached here.
KV_EXPORT ITranslateInterface* lookupSharedTranslation();
KV_EXPORT ITranslateInterface* getSharedTranslation();
