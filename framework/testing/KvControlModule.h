// KvControlModule: a control library opened for a test as the dialog engine
// opens it (dlopen, local symbols), with its OmnivellGetObject entry. Closed
// again when the object goes. Test code only.
#pragma once

#include <com/Com.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <dlfcn.h>

class KvControlModule {
public:
    using GetObjectFn = HRESULT (*)(LPCOLESTR, IDispatch**);

    explicit KvControlModule(const char* path) : m_handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle) {
            const char* why = ::dlerror();
            m_error = why ? why : "not loaded";
            return;
        }
        m_getObject = reinterpret_cast<GetObjectFn>(::dlsym(m_handle, "OmnivellGetObject"));
        if (!m_getObject)
            m_error = "no OmnivellGetObject";
    }
    ~KvControlModule()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    KvControlModule(const KvControlModule&) = delete;
    KvControlModule& operator=(const KvControlModule&) = delete;

    // Null when the library or its entry is missing; error() says which.
    GetObjectFn getObject() const { return m_getObject; }
    const std::string& error() const { return m_error; }

private:
    void* m_handle = nullptr;
    GetObjectFn m_getObject = nullptr;
    std::string m_error;
};

// A fixture on Base that opens the control library at path around each test.
template <class Base>
class KvControlLibraryTest : public Base {
protected:
    explicit KvControlLibraryTest(const char* path) : m_path(path) {}
    void SetUp() override
    {
        Base::SetUp();
        m_module = std::make_unique<KvControlModule>(m_path);
        m_getObject = m_module->getObject();
        ASSERT_TRUE(m_getObject) << m_module->error();
    }
    void TearDown() override
    {
        m_module.reset();
        Base::TearDown();
    }

    KvControlModule::GetObjectFn m_getObject = nullptr;

private:
    const char* m_path;
    std::unique_ptr<KvControlModule> m_module;
};
