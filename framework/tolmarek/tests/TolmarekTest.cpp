// The hook library as the activator loads it: its export, and its answer
// without a display.
#include <shared/ActivationHookContract.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace {

// Loads the library named by KV_TOLMAREK with DISPLAY unset, resolves its hook export and expects
// 0 for the activation message, for another message and for a null record; the deleter closes the
// library when the test ends.
struct DlClose {
    void operator()(void* h) const noexcept
    {
        if (h)
            ::dlclose(h);
    }
};

} // namespace

TEST(Tolmarek, AnswersFalseWithoutADisplayAndForOtherMessages)
{
    const char* old = std::getenv("DISPLAY");
    // Copied because unsetenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    ::unsetenv("DISPLAY");
    const std::unique_ptr<void, DlClose> library(::dlopen(KV_TOLMAREK, RTLD_NOW | RTLD_LOCAL));
    static_assert(KvActivationMessage() >= 0xC000 && KvActivationMessage() <= 0xFFFF);
    ASSERT_TRUE(library) << ::dlerror();
    const auto hook = reinterpret_cast<KvActivationHookFn>(::dlsym(library.get(), kActivationHookExport));
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(::dlsym(library.get(), "activate"), nullptr); // nothing else is exported

    KvCallWindowRecord activation{0x1234567, 0, KvActivationMessage(), 0x7654321};
    EXPECT_EQ(hook(0, 0, reinterpret_cast<std::intptr_t>(&activation)), 0);
    // One above the activation message, so the hook sees a well-formed record that is not the one
    // it looks for.
    KvCallWindowRecord other{0x1234567, 0, KvActivationMessage() + 1, 0x7654321};
    EXPECT_EQ(hook(0, 0, reinterpret_cast<std::intptr_t>(&other)), 0);
    EXPECT_EQ(hook(0, 0, 0), 0);
    if (old)
        ::setenv("DISPLAY", saved.c_str(), 1);
}
