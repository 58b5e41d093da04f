// The bar objects: the factory's names, the shell object's forwarding, flags,
// Initialize with each kind of site, and the "bkColor" property.
#include "CShellTrelliq.h"
#include "CTrelliqObject.h"
#include "ShellTestSupport.h"

#include <shared/OmnivellObjectFactory.h>

#include <dlfcn.h>

TEST(TrelliqFactoryTest, ServesBothNamesIgnoringCase)
{
    kvEnsureShellTestApplication();
    void* module = ::dlopen(KV_TRELLIQ_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto factory = reinterpret_cast<OmnivellGetObjectFn>(::dlsym(module, "OmnivellGetObject"));
    ASSERT_NE(factory, nullptr);
    IDispatch* object = nullptr;
    EXPECT_EQ(factory(u"omnivell.shelltrelliq", &object), S_OK);
    ASSERT_NE(object, nullptr);
    CComQIPtr<ITrelliq> bar(object);
    EXPECT_TRUE(bar);
    object->Release();
    EXPECT_EQ(factory(u"Omnivell.Trelliq", &object), S_OK);
    ASSERT_NE(object, nullptr);
    object->Release();
    EXPECT_EQ(factory(u"Omnivell.Arborel", &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory(nullptr, &object), E_INVALIDARG);
}
