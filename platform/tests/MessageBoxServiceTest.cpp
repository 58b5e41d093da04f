// The message-box service: replaceable answers on the user-interface thread,
// the default button (and no handler call) anywhere else.
#include <MessageBoxService.h>

#include <gtest/gtest.h>
#include <thread>

TEST(MessageBoxService, DefaultAnswerOfEveryButtonSet)
{
    struct Case {
        UINT type;
        int want;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON3, IDOK}, // no third button: the first
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(KvMessageBoxDefaultAnswer(c.type), c.want);
    }
}

TEST(MessageBoxService, HandlerAnswersOnTheUserInterfaceThreadOnly)
{
    ASSERT_TRUE(KvIsUserInterfaceThread()); // the test's main thread, without an application object
    std::vector<KvMessageBoxRequest> seen;
    const KvMessageBoxHandler previous = KvSetMessageBoxHandler([&seen](const KvMessageBoxRequest& request) {
        seen.push_back(request);
        return IDNO;
    });
    EXPECT_EQ(KvMessageBox("Delete it?", "Korvane", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Delete it?");
    EXPECT_EQ(seen[0].caption, "Korvane");
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);

    int answer = 0;
    bool isUiThread = true;
    std::thread worker([&] {
        isUiThread = KvIsUserInterfaceThread();
        answer = KvMessageBox("From a worker", "Korvane", MB_OKCANCEL | MB_DEFBUTTON2);
    });
    worker.join();
    EXPECT_FALSE(isUiThread);
    EXPECT_EQ(answer, IDCANCEL); // the default button, without asking the handler
    EXPECT_EQ(seen.size(), 1u);

    // a handler that throws does not take the caller down
    KvSetMessageBoxHandler([](const KvMessageBoxRequest&) -> int { throw 1; });
    EXPECT_EQ(KvMessageBox("x", "y", MB_YESNO), IDYES);
    KvSetMessageBoxHandler(previous);
}
