// The dialog side of the runtime offscreen: runners showing definitions
// modally and modelessly with Enter, Escape and the accept and cancel
// buttons, the modeless key hook, placement, event messages through the
// dialog's endpoint, single instance, nested dialogs, forms, the library's
// factory names and kvdialog's screenshots.
#include "PaneronTestSupport.h"

#include <framework/dialogs/CDForm.h>
#include <framework/dialogs/CDFormDialog.h>
#include <framework/dialogs/CDialogEndpoint.h>
#include <framework/dialogs/CDialogPlacement.h>
#include <framework/dialogs/CEngineDialog.h>
#include <framework/dialogs/CJAXDialog.h>
#include <framework/dialogs/CModelessDialogs.h>
#include <framework/dialogs/CTabWindow.h>
#include <framework/dialogs/KvDialogProgram.h>

#include <QAbstractButton>
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <platform/tests/WaitUntil.h>

#include <atomic>
#include <thread>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A push button control of the test (the simple control library is not part of the runtime).
class CTestButton : public CComObjectRoot, public IDControlImpl<IDControl> {
public:
    BEGIN_COM_MAP(CTestButton)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    ~CTestButton() override { delete m_window.data(); }
    HRESULT OnCommand(UINT, VARIANT_BOOL* handled) noexcept override
    {
        ++commands;
        if (handled)
            *handled = VARIANT_TRUE;
        return S_OK;
    }
    int commands = 0;
};

// Adds a button named name to an initialised dialog, as the engine registers a control.
CComObject<CTestButton>* addButton(CEngineDialog& dialog, const char16_t* name, bool isDefault = false)
{
    CComObject<CTestButton>* made = nullptr;
    CComObject<CTestButton>::CreateInstance(&made);
    made->AddRef();
    made->m_name = name;
    made->m_type = u"Button";
    auto* button = new QPushButton(QString::fromStdU16String(name), &dialog);
    button->setDefault(isDefault);
    button->show();
    made->m_window = button;
    dialog.registerControl(made, dialog.nextCommandId());
    made->Release(); // the dialog holds it
    return made;
}

} // namespace

class DialogWindowTest : public PaneronTest {
protected:
    void SetUp() override
    {
        PaneronTest::SetUp();
        m_folder = m_scratch / "dialogs";
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_log.CoCreateInstance(CLSID_Vocabra), S_OK);
    }
    void TearDown() override
    {
        m_log = nullptr;
        PaneronTest::TearDown();
    }
    std::string writeDialog(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    CComPtr<IJAXDialog> makeRunner()
    {
        CComPtr<IJAXDialog> runner;
        EXPECT_EQ(CJAXDialog::_createInstance(nullptr, IID_IJAXDialog, reinterpret_cast<void**>(&runner.p)), S_OK);
        if (runner) {
            CComPtr<IDispatch> log;
            m_log.QueryInterface(&log.p);
            EXPECT_EQ(runner->AddNamedItem(CComBSTR(u"log"), log), S_OK);
        }
        return runner;
    }
    static CEngineDialog* windowOf(IJAXDialog* runner) { return static_cast<CJAXDialog*>(runner)->currentWindow(); }
    std::string logged(const char16_t* key)
    {
        CComBSTR value;
        m_log->getString(CComBSTR(key), &value);
        const std::string text = KvBstrToUtf8(value);
        return text == utf16ToUtf8(key) ? std::string() : text; // a missing key answers itself
    }
    // A definition whose OnOK and OnCancel record their calls and answer okAnswer / cancelAnswer.
    std::string acceptCancelDialog(bool withAcceptName, const std::string& okAnswer, const std::string& cancelAnswer)
    {
        return writeDialog("ac.dialog",
                           "<dialog><Form Name=\"main\" Text=\"Accept and cancel\" Width=\"300\" Height=\"200\"" +
                               std::string(withAcceptName ? " AcceptButtonName=\"okButton\"" : "") +
                               " CancelButtonName=\"cancelButton\" OnOK=\"main_OnOK\" OnCancel=\"main_OnCancel\"/>"
                               "<script><![CDATA[\n"
                               "function main_OnOK() { log.putString('ok', 'yes'); return " +
                               okAnswer + "; }\nfunction main_OnCancel() { log.putString('cancel', 'yes'); return " +
                               cancelAnswer + "; }\n]]></script></dialog>");
    }

    std::string m_folder;
    CComPtr<IVocabra> m_log;
};

// ---- Enter, Escape, accept and cancel

TEST_F(DialogWindowTest, EnterEscapeAcceptCancelTable)
{
    struct Row {
        const char* what;
        bool acceptName;
        const char* okAnswer;
        const char* cancelAnswer;
        enum { Enter, Escape, AcceptClick, CancelClick, DefaultEnter } action;
        bool closes;
        int result;
        bool okRan, cancelRan;
    };
    const Row rows[] = {
        {"Enter runs OnOK and closes with OK", false, "true", "true", Row::Enter, true, ResOK, true, false},
        {"OnOK false keeps the dialog open", true, "false", "true", Row::Enter, false, ResUnknown, true, false},
        {"Escape runs OnCancel and closes with Cancel", true, "true", "true", Row::Escape, true, ResCancel, false, true},
        {"OnCancel false keeps it open", true, "true", "false", Row::Escape, false, ResUnknown, false, true},
        {"the accept button closes with OK, no cancel", true, "true", "true", Row::AcceptClick, true, ResOK, true,
         false},
        {"the cancel button closes with Cancel", true, "true", "true", Row::CancelClick, true, ResCancel, false, true},
        {"Enter clicks the default button", true, "true", "true", Row::DefaultEnter, true, ResOK, true, false},
    };
    for (const bool modal : {true, false})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (modal ? " (modal)" : " (modeless)"));
            m_log->clear();
            const std::string path = acceptCancelDialog(row.acceptName, row.okAnswer, row.cancelAnswer);
            CComPtr<IJAXDialog> runner = makeRunner();
            ASSERT_TRUE(runner);
            bool stillOpen = false;
            auto act = [&] {
                CEngineDialog* dialog = windowOf(runner);
                ASSERT_TRUE(dialog);
                CComObject<CTestButton>* ok =
                    addButton(*dialog, u"okButton", row.action == Row::DefaultEnter);
                addButton(*dialog, u"cancelButton");
                if (row.action == Row::DefaultEnter) // the default button is found when the window initialises
                    ok->m_window->setFocus();
                switch (row.action) {
                case Row::Enter:
                    QTest::keyClick(dialog, Qt::Key_Return);
                    break;
                case Row::DefaultEnter:
                    static_cast<QPushButton*>(ok->m_window.data())->click();
                    break;
                case Row::Escape:
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    break;
                case Row::AcceptClick:
                    static_cast<QPushButton*>(ok->m_window.data())->click();
                    break;
                case Row::CancelClick:
                    dialog->findChildren<QPushButton*>().back()->click();
                    break;
                }
                QCoreApplication::sendPostedEvents();
                stillOpen = modal ? !dialog->endRequested() : !dialog->destroyed();
                if (stillOpen && modal)
                    dialog->endModal(0);
            };
            tagEDialogResult result = tagEDialogResult(-1);
            if (modal) {
                QTimer::singleShot(0, act);
                ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_TRUE, &result), S_OK);
            } else {
                ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, &result), S_OK);
                act();
                if (!stillOpen)
                    runner->get_result(&result); // a modeless run reports through the window
                CEngineDialog* dialog = windowOf(runner);
                if (dialog && dialog->destroyed())
                    result = tagEDialogResult(dialog->dialogResult());
            }
            EXPECT_EQ(stillOpen, !row.closes);
            if (row.closes) {
                EXPECT_EQ(int(result), row.result);
            }
            EXPECT_EQ(logged(u"ok") == "yes", row.okRan);
            EXPECT_EQ(logged(u"cancel") == "yes", row.cancelRan);
            if (!modal && stillOpen)
                windowOf(runner)->destroyWindow(); // as the host would, asking no script
            QCoreApplication::sendPostedEvents();
            runner = nullptr;
            QCoreApplication::sendPostedEvents();
        }
}

TEST_F(DialogWindowTest, EnterWithoutAcceptNameOrHandlerDoesNothing)
{
    const std::string path = writeDialog("plain.dialog", "<dialog><Form Name=\"main\" Text=\"Plain\"/></dialog>");
    CComPtr<IJAXDialog> runner = makeRunner();
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* dialog = windowOf(runner);
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->destroyed());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->destroyed());
    EXPECT_EQ(dialog->dialogResult(), ResCancel);
}

// The window control's OnLoad runs once, after the script runs and its events are bound
// (it was never fired), and before the window shows; a control named in it is reachable.
TEST_F(DialogWindowTest, OnLoadRunsOnceBeforeTheWindowShows)
{
    const std::string path = writeDialog(
        "load.dialog", "<dialog><Form Name=\"main\" Text=\"Loading\" OnLoad=\"main_OnLoad\""
                       " OnAfterLoad=\"main_OnAfterLoad\"/><script><![CDATA[\n"
                       "var loads = 0;\n"
                       "function main_OnLoad() { ++loads; log.putString('load', String(loads) + main.Text); }\n"
                       "function main_OnAfterLoad() { log.putString('after', String(loads)); }\n"
                       "]]></script></dialog>");
    CComPtr<IJAXDialog> runner = makeRunner();
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* dialog = windowOf(runner);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(logged(u"load"), "1Loading");
    while (logged(u"after").empty()) // the after-load timer fires once the window shows
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(logged(u"after"), "1");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->destroyed());
}

// Accept on a modeless dialog destroys it with OK; the old way ran the cancel path.
TEST_F(DialogWindowTest, ModelessAcceptDestroysWithoutCancel)
{
    const std::string path = acceptCancelDialog(true, "true", "true");
    CComPtr<IJAXDialog> runner = makeRunner();
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* dialog = windowOf(runner);
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->destroyed());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->dialogResult(), ResOK);
    EXPECT_EQ(logged(u"cancel"), "");
}

// ---- the runner and its modeless window

TEST_F(DialogWindowTest, ModelessWindowReleasesItsRunnerOnceDestroyed)
{
    const std::string path = writeDialog("plain.dialog", "<dialog><Form Name=\"main\" Text=\"Plain\"/></dialog>");
    CComPtr<IJAXDialog> runner = makeRunner();
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* dialog = windowOf(runner);
    ASSERT_TRUE(dialog && dialog->isVisible());
    IJAXDialog* raw = runner.p;
    raw->AddRef();
    EXPECT_EQ(raw->Release(), 2u); // ours and the window's
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    raw->AddRef();
    EXPECT_EQ(raw->Release(), 1u); // only ours: the runner goes with its last host reference
}

TEST_F(DialogWindowTest, ModelessHookLivesFromTheFirstToTheLastModelessDialog)
{
    const std::string path = writeDialog("plain.dialog", "<dialog><Form Name=\"main\" Text=\"Plain\"/></dialog>");
    EXPECT_FALSE(CModelessDialogs::hookInstalled());
    CComPtr<IJAXDialog> first = makeRunner(), second = makeRunner();
    ASSERT_EQ(first->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    EXPECT_TRUE(CModelessDialogs::hookInstalled());
    ASSERT_EQ(second->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    EXPECT_EQ(CModelessDialogs::count(), 2u);

    // the hook hands Tab to the dialog, which moves the focus once
    CEngineDialog* dialog = windowOf(first);
    auto* a = new QPushButton("a", dialog);
    auto* b = new QPushButton("b", dialog);
    auto* c = new QPushButton("c", dialog);
    for (QPushButton* button : {a, b, c}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->show();
    }
    dialog->activateWindow();
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget(), b);

    QTest::keyClick(windowOf(first), Qt::Key_Escape);
    EXPECT_TRUE(CModelessDialogs::hookInstalled()); // one is left
    QTest::keyClick(windowOf(second), Qt::Key_Escape);
    EXPECT_FALSE(CModelessDialogs::hookInstalled());
    EXPECT_EQ(CModelessDialogs::count(), 0u);
}

// A modal dialog kept hidden by OnBeforeShow blocks no window until it shows.
TEST_F(DialogWindowTest, HiddenModalDialogLeavesItsOwnerUsable)
{
    const std::string path = writeDialog(
        "hidden.dialog", "<dialog><Form Name=\"main\" Text=\"Hidden\" OnBeforeShow=\"main_OnBeforeShow\"/>"
                         "<script>function main_OnBeforeShow() { return false; }</script></dialog>");
    QWidget owner;
    owner.show();
    CComPtr<IJAXDialog> runner = makeRunner();
    runner->put_parentHandle(LONG_PTR(CHandleTable::instance().windowHandle(&owner)));
    bool ownerBlocked = true, shownModal = false;
    QTimer::singleShot(0, [&] {
        CEngineDialog* dialog = windowOf(runner);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isVisible());
        ownerBlocked = QApplication::activeModalWidget() != nullptr || !owner.isEnabled();
        dialog->show(); // as the window control's visible would
        shownModal = QApplication::activeModalWidget() == dialog;
        dialog->endModal(1);
    });
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_TRUE, nullptr), S_OK);
    EXPECT_FALSE(ownerBlocked);
    EXPECT_TRUE(shownModal);
    EXPECT_TRUE(owner.isEnabled());
}

// ---- placement

TEST_F(DialogWindowTest, PlacementRoundTripKeepsOtherDialogsAndLeftHandScreens)
{
    const std::string file = m_scratch / "dialogData.xml";
    const std::string resizable = writeDialog(
        "sized.dialog", "<dialog><Form Name=\"main\" Text=\"Sized\" Resizable=\"true\" Width=\"300\" Height=\"200\"/></dialog>");
    const std::string fixed =
        writeDialog("fixed.dialog", "<dialog><Form Name=\"main\" Text=\"Fixed\" Width=\"300\" Height=\"200\"/></dialog>");
    DialogPlacement other{10, 20, 50, 60, false};
    ASSERT_TRUE(DialogPlacementFile::write(file, "other", other));
    for (const std::string& path : {resizable, fixed}) {
        CComPtr<IJAXDialog> runner = makeRunner();
        runner->SetPathToConfig(CComBSTR(utf8ToUtf16(file)));
        ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
        CEngineDialog* dialog = windowOf(runner);
        dialog->setWindowRect(0, 40, 420, 330); // x of 0 counts
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
    for (const std::string& path : {resizable, fixed}) {
        SCOPED_TRACE(path);
        const std::optional<DialogPlacement> stored =
            DialogPlacementFile::read(file, DialogPlacementFile::normalizeKey(path, ""));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->left, 0);
        EXPECT_EQ(stored->top, 40);
        EXPECT_EQ(stored->width, 420);
        CComPtr<IJAXDialog> runner = makeRunner();
        runner->SetPathToConfig(CComBSTR(utf8ToUtf16(file)));
        ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
        int left = 0, top = 0, width = 0, height = 0;
        windowOf(runner)->windowRect(left, top, width, height);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 40);
        EXPECT_EQ(width, path == resizable ? 420 : 300); // a fixed dialog restores only its position
        QTest::keyClick(windowOf(runner), Qt::Key_Escape);
    }
    const std::optional<DialogPlacement> kept = DialogPlacementFile::read(file, "other");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 50);

    // a key is the path in any case and with either separator
    EXPECT_EQ(DialogPlacementFile::normalizeKey("/A/B.dialog", "Title"), "\\a\\b.dialogtitle");
    // a position on a screen left of the primary one is stored and read as it is
    ASSERT_TRUE(DialogPlacementFile::write(file, "left", DialogPlacement{-1200, 0, 400, 300, true}));
    const std::optional<DialogPlacement> left = DialogPlacementFile::read(file, "left");
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->usable());
    EXPECT_EQ(left->left, -1200);
    EXPECT_TRUE(left->maximized);
}

TEST_F(DialogWindowTest, DamagedPlacementFileIsMovedAside)
{
    const std::string file = m_scratch / "dialogData.xml";
    std::ofstream(file) << "<Dialogs><Dialog Path=\"x\" Top=";
    EXPECT_FALSE(DialogPlacementFile::read(file, "x"));
    ASSERT_TRUE(DialogPlacementFile::write(file, "mine", DialogPlacement{5, 6, 70, 80, false}));
    std::ifstream aside(file + ".damaged");
    std::string damaged((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(damaged, "<Dialogs><Dialog Path=\"x\" Top=");
    const std::optional<DialogPlacement> mine = DialogPlacementFile::read(file, "mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->height, 80);
}

// ---- event messages

TEST_F(DialogWindowTest, ShutdownFromAnotherProcessClosesTheDialog)
{
    const std::string path = acceptCancelDialog(true, "true", "true");
    CComPtr<IJAXDialog> runner = makeRunner();
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* dialog = windowOf(runner);
    const std::string endpoint = dialog->endpointPath();
    ASSERT_FALSE(endpoint.empty());

    // the message is built before the fork: the child only makes system calls
    const std::u16string xml = u"<event name=\"SHUTDOWN\" sync=\"true\"><param>now</param></event>";
    std::vector<unsigned char> message(8 + (xml.size() + 1) * 2, 0);
    const std::uint32_t header[2] = {0x004A, std::uint32_t((xml.size() + 1) * 2)};
    std::memcpy(message.data(), header, sizeof(header));
    std::memcpy(message.data() + 8, xml.data(), xml.size() * 2);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, endpoint.c_str(), sizeof(address.sun_path) - 1);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        std::uint32_t reply[2] = {0, 0};
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::write(fd, message.data(), message.size()) != ssize_t(message.size()) ||
            ::read(fd, &reply[0], 4) != 4)
            ::_exit(3);
        const ssize_t more = ::read(fd, &reply[1], 4); // the acknowledgement once the event ran
        [[maybe_unused]] const ssize_t sent = ::write(pipeFds[1], reply, sizeof(reply));
        ::_exit(more == 4 ? 0 : 4);
    }
    ::close(pipeFds[1]);
    // the dialog's loop runs until the child's event has closed it
    while (!dialog->destroyed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::uint32_t reply[2] = {0, 0};
    EXPECT_EQ(::read(pipeFds[0], reply, sizeof(reply)), ssize_t(sizeof(reply)));
    ::close(pipeFds[0]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(reply[0], 1u);
    EXPECT_EQ(reply[1], 0x0400u); // WM_USER: a synchronous event is acknowledged after it ran
    EXPECT_EQ(dialog->dialogResult(), ResCancel); // closed as Escape closes it
    EXPECT_EQ(logged(u"cancel"), "yes");
}

TEST_F(DialogWindowTest, EndpointRefusesAnotherUsersSender)
{
    CNobraEventHandler inbox;
    int runs = 0;
    inbox.addHandler(u"shutdown", [&runs](const std::vector<std::u16string>&) { ++runs; });
    CDialogEndpoint endpoint([&inbox](const unsigned char* data, std::size_t size, CDialogEndpoint::Acknowledge ack) {
        return inbox.receiveEvent(data, size, std::move(ack));
    });
    ASSERT_FALSE(endpoint.path().empty());
    endpoint.setAcceptedUid(::getuid() + 1); // our own connections stand in for another user's
    std::atomic<bool> taken{true}, answered{false};
    std::thread sender([&] {
        taken = CDialogEndpoint::sendEvent(endpoint.path(), u"<event name=\"shutdown\"/>");
        answered = true;
    });
    while (!answered) // the endpoint answers from this thread's event loop
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    sender.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(inbox.queued(), 0u);
    EXPECT_EQ(runs, 0);
}

TEST_F(DialogWindowTest, EventMessagesRunInArrivalOrder)
{
    CNobraEventHandler inbox;
    std::vector<std::u16string> seen;
    inbox.addHandler(u"note", [&seen](const std::vector<std::u16string>& params) {
        seen.insert(seen.end(), params.begin(), params.end());
    });
    auto bytes = [](const std::u16string& text, bool terminate) {
        std::vector<unsigned char> out;
        for (char16_t c : text) {
            out.push_back(static_cast<unsigned char>(c & 0xFF));
            out.push_back(static_cast<unsigned char>(c >> 8));
        }
        if (terminate)
            out.insert(out.end(), {0, 0, 'x', 0});
        return out;
    };
    int acks = 0;
    const auto first = bytes(u"<event name=\"NOTE\"><param>1</param><param>2</param></event>", true);
    const auto second = bytes(u"<event name=\"note\"><param>3</param></event>", false); // no terminating zero
    const auto unknown = bytes(u"<event sync=\"true\"/>", true);
    const auto broken = bytes(u"<event name=", true);
    EXPECT_TRUE(inbox.receiveEvent(first.data(), first.size()));
    EXPECT_TRUE(inbox.receiveEvent(second.data(), second.size()));
    EXPECT_TRUE(inbox.receiveEvent(unknown.data(), unknown.size(), [&acks](bool ran) { acks += ran; }));
    EXPECT_FALSE(inbox.receiveEvent(broken.data(), broken.size()));
    EXPECT_FALSE(inbox.receiveEvent(nullptr, 0));
    EXPECT_EQ(inbox.queued(), 3u);
    inbox.dispatchNextEvent();
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"1", u"2"}));
    inbox.dispatchNextEvent();
    inbox.dispatchNextEvent();
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(acks, 1); // a synchronous event without a name is still acknowledged
}

// ---- single instance and nested dialogs

TEST_F(DialogWindowTest, SingleInstanceBringsTheOpenDialogForward)
{
    const std::string path =
        writeDialog("single.dialog", "<dialog><Form Name=\"main\" Text=\"Only one\" SingleInstance=\"TRUE\"/></dialog>");
    QWidget sameCaption;
    sameCaption.setWindowTitle("Only one"); // not an engine dialog: ignored
    sameCaption.show();
    CComPtr<IJAXDialog> first = makeRunner();
    ASSERT_EQ(first->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* open = windowOf(first);
    ASSERT_TRUE(open && open->isVisible());
    open->showMinimized();
    CComPtr<IJAXDialog> second = makeRunner();
    tagEDialogResult result = ResRetry;
    ASSERT_EQ(second->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_TRUE, &result), S_OK);
    EXPECT_EQ(windowOf(second), nullptr); // nothing new was shown
    EXPECT_FALSE(open->isMinimized());
    EXPECT_EQ(CEngineDialog::findByTitle("Only one"), open);
    QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_EQ(CEngineDialog::findByTitle("Only one"), nullptr);
}

// The title of a single-instance dialog is translated through the table
// "<folder>/Resources/Langs/<language>/<src>", the folder given without a
// trailing separator (a plain join made "dialogsResources/...").
TEST_F(DialogWindowTest, SingleInstanceFindsATranslatedTitle)
{
    std::filesystem::create_directories(m_folder + "/Resources/Langs/English");
    std::ofstream(m_folder + "/Resources/Langs/English/title.vocabra")
        << "<vocabra><key name=\"ID_TITLE\">Translated title</key></vocabra>";
    const std::string path = writeDialog("translated.dialog", "<dialog><vocabra src=\"title.vocabra\"/>"
                                                              "<Form Name=\"main\" Text=\"ID_TITLE\" SingleInstance=\"true\"/>"
                                                              "</dialog>");
    CComPtr<IJAXDialog> first = makeRunner(), second = makeRunner();
    first->SetPath(CComBSTR(utf8ToUtf16(m_folder)));
    second->SetPath(CComBSTR(utf8ToUtf16(m_folder)));
    ASSERT_EQ(first->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    ASSERT_TRUE(windowOf(first));
    EXPECT_EQ(windowOf(first)->windowTitle(), "Translated title");
    ASSERT_EQ(second->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
    EXPECT_EQ(windowOf(second), nullptr);
    QTest::keyClick(windowOf(first), Qt::Key_Escape);
}

namespace {

// Runs an action once a window with the title is shown (from inside whatever loop runs then).
class ShowWatcher : public QObject {
public:
    ShowWatcher(QString title, std::function<void(QWidget*)> action) : m_title(std::move(title)), m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && m_action &&
            static_cast<QWidget*>(watched)->windowTitle() == m_title && static_cast<QWidget*>(watched)->isWindow()) {
            QPointer<QWidget> widget(static_cast<QWidget*>(watched));
            QMetaObject::invokeMethod(this, [this, widget] {
                if (widget && m_action)
                    std::exchange(m_action, {})(widget);
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString m_title;
    std::function<void(QWidget*)> m_action;
};

} // namespace

TEST_F(DialogWindowTest, NestedShowDialogOutlivesItsClosedOuterDialog)
{
    writeDialog("inner.dialog", "<dialog><Form Name=\"inner\" Text=\"Inner\"/></dialog>");
    const std::string outer = writeDialog(
        "outer.dialog",
        "<dialog><Form Name=\"outer\" Text=\"Outer\" OnAfterLoad=\"outer_OnAfterLoad\" OnClosed=\"outer_OnClosed\"/>"
        "<script>function outer_OnAfterLoad() { var r = outer.ShowDialog('inner.dialog');"
        " log.putString('innerResult', '' + r); log.putString('after', 'returned'); }"
        "function outer_OnClosed() { log.putString('closed', 'after ' + log.getString('after')); }"
        "</script></dialog>");
    CComPtr<IJAXDialog> runner = makeRunner();
    runner->SetPath(CComBSTR(utf8ToUtf16(m_folder)));
    ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(outer)), VARIANT_FALSE, nullptr), S_OK);
    CEngineDialog* outerWindow = windowOf(runner);
    ASSERT_TRUE(outerWindow);
    bool outerWaited = false, innerOwned = false;
    ShowWatcher watcher("Inner", [&](QWidget* inner) {
        innerOwned = inner->parentWidget() == outerWindow;
        outerWindow->postCloseMessage(); // the outer is closed while the inner script runs
        QCoreApplication::sendPostedEvents();
        outerWaited = !outerWindow->destroyed();
        QTest::keyClick(inner, Qt::Key_Escape);
    });
    while (!outerWindow->destroyed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(innerOwned);
    EXPECT_TRUE(outerWaited);
    EXPECT_EQ(logged(u"innerResult"), "2");
    EXPECT_EQ(logged(u"closed"), "after returned"); // destroyed only once the inner script had returned
}

// ---- forms

TEST_F(DialogWindowTest, FormLoadsBelowTheRootPathAndRefusesAbove)
{
    std::filesystem::create_directories(m_folder + "/pages");
    writeDialog("pages/page.dialog", "<dialog><Form Name=\"page\" Text=\"Embedded page\" Width=\"200\" Height=\"120\">"
                                     "<panelcontrol Name=\"inside\" Dock=\"fill\" PanelStyle=\"group\" Text=\"Inside\"/>"
                                     "</Form></dialog>");
    std::ofstream(m_scratch / "outside.dialog") << "<dialog><Form Name=\"outside\" Text=\"Outside\"/></dialog>";
    struct Row {
        const char* src;
        bool loads;
    };
    for (const Row& row : {Row{"pages/page.dialog", true}, Row{"pages\\page.dialog", true},
                           Row{"../outside.dialog", false}, Row{"pages/../../outside.dialog", false}}) {
        SCOPED_TRACE(row.src);
        const std::string path = writeDialog(
            "withform.dialog", std::string("<dialog><Form Name=\"main\" Text=\"With a form\" Width=\"300\" Height=\"220\">"
                                           "<form Name=\"embedded\" Src=\"") +
                                   row.src + "\"/></Form></dialog>");
        CComPtr<IJAXDialog> runner = makeRunner();
        ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
        CEngineDialog* dialog = windowOf(runner);
        ASSERT_TRUE(dialog);
        CDFormDialog* child = dialog->findChild<CDFormDialog*>();
        EXPECT_EQ(child != nullptr, row.loads);
        if (child) {
            // the embedded window control saw its window in Create: it took the definition's text
            EXPECT_EQ(child->windowTitle(), "Embedded page");
            ASSERT_TRUE(child->innerRoot());
            EXPECT_GT(child->width(), 0);
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
}

// ---- a close while the dialog loads

namespace {

// Where a definition's script closes its window: while the dialog loads (the
// script's top level, OnLoad, OnAfterLoad) or later, from a timer it starts
// after the load (the reference: Close as it works anywhere else). The script
// sets DialogResult to Yes first and logs each OnClosed.
struct CloseAt {
    const char* what;
    const char* script;
};
const CloseAt kCloseAt[] = {
    {"top level", "main.DialogResult = 3; main.Close();"},
    {"OnLoad", "function main_OnLoad() { main.DialogResult = 3; main.Close(); }"},
    {"OnAfterLoad", "function main_OnAfterLoad() { main.DialogResult = 3; main.Close(); }"},
    {"a timer after the load", "function main_OnAfterLoad() { main.StartTimer(1); }\n"
                               "function main_OnTimer() { main.StopTimer(); main.DialogResult = 3; main.Close(); }"},
};

// logClosed: OnClosed counts its runs in the named item "log" (a runner of the test's).
std::string closingDefinition(const CloseAt& at, bool logClosed = true)
{
    return std::string("<dialog><Form Name=\"main\" Text=\"Closing\" Width=\"200\" Height=\"100\""
                       " OnLoad=\"main_OnLoad\" OnAfterLoad=\"main_OnAfterLoad\" OnTimer=\"main_OnTimer\""
                       " OnClosed=\"main_OnClosed\"/><script><![CDATA[\n") +
           at.script +
           (logClosed ? "\nfunction main_OnClosed() { log.putString('closed', log.getString('closed') == 'closed' ?"
                        " '1' : String(Number(log.getString('closed')) + 1)); }"
                      : "") +
           "\n]]></script></dialog>";
}

// Ends a modal run still going at the deadline through its runner's Close,
// so that a run that would never end fails its test instead of stalling it.
// Only a failing run waits for the deadline.
class ModalRunRescue {
public:
    ModalRunRescue(IJAXDialog* runner, int deadlineMs)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, runner] {
            m_rescued = true;
            runner->Close();
        });
        m_timer.start(deadlineMs);
    }
    bool rescued() const { return m_rescued; }

private:
    QTimer m_timer;
    bool m_rescued = false;
};

constexpr int kCloseDeadlineMs = 20000;

} // namespace

// A Close at any point of the load ends the dialog as a Close after it does:
// a modal run returns with the result the script set (it used to wait forever
// for a Close from the top level or OnLoad, which came before its loop ran),
// a modeless window is destroyed with Cancel, OnClosed runs once, and the
// runner is let go.
TEST_F(DialogWindowTest, CloseWhileLoadingEndsTheDialog)
{
    for (const bool modal : {true, false})
        for (const CloseAt& at : kCloseAt) {
            SCOPED_TRACE(std::string(at.what) + (modal ? " (modal)" : " (modeless)"));
            m_log->clear();
            const std::string path = writeDialog("closing.dialog", closingDefinition(at));
            CComPtr<IJAXDialog> runner = makeRunner();
            ASSERT_TRUE(runner);
            tagEDialogResult result = tagEDialogResult(-1);
            if (modal) {
                const ModalRunRescue rescue(runner, kCloseDeadlineMs);
                ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_TRUE, &result), S_OK);
                EXPECT_FALSE(rescue.rescued()) << "the modal run did not end";
                EXPECT_EQ(windowOf(runner), nullptr);
                EXPECT_EQ(result, ResYes);
            } else {
                ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, &result), S_OK);
                CEngineDialog* dialog = windowOf(runner);
                ASSERT_TRUE(dialog);
                EXPECT_TRUE(waitUntil(
                    [dialog] {
                        QCoreApplication::processEvents();
                        return dialog->destroyed();
                    },
                    kCloseDeadlineMs));
                EXPECT_FALSE(dialog->isVisible());
                EXPECT_EQ(dialog->dialogResult(), ResCancel); // a modeless Close takes the cancel path
                QCoreApplication::sendPostedEvents();
                IJAXDialog* raw = runner.p;
                raw->AddRef();
                EXPECT_EQ(raw->Release(), 1u); // the window has let its runner go
            }
            EXPECT_EQ(logged(u"closed"), "1");
            runner = nullptr;
            QCoreApplication::sendPostedEvents();
        }
}

// A form's embedded definition that closes itself while it loads hides its
// window, as a Close after the load does; the dialog around it stays open.
TEST_F(DialogWindowTest, EmbeddedDefinitionClosingWhileLoadingHidesItsWindow)
{
    for (const CloseAt& at : kCloseAt) {
        SCOPED_TRACE(at.what);
        m_log->clear();
        writeDialog("closing.dialog", closingDefinition(at));
        const std::string path = writeDialog(
            "outer.dialog", "<dialog><Form Name=\"outer\" Text=\"Outer\" Width=\"300\" Height=\"200\">"
                            "<form Name=\"embedded\" Src=\"closing.dialog\"/></Form></dialog>");
        CComPtr<IJAXDialog> runner = makeRunner();
        runner->SetPath(CComBSTR(utf8ToUtf16(m_folder)));
        ASSERT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(path)), VARIANT_FALSE, nullptr), S_OK);
        CEngineDialog* dialog = windowOf(runner);
        ASSERT_TRUE(dialog);
        const QPointer<CDFormDialog> child = dialog->findChild<CDFormDialog*>();
        ASSERT_TRUE(child);
        EXPECT_TRUE(waitUntil(
            [&child] {
                QCoreApplication::processEvents();
                return !child || child->isHidden();
            },
            kCloseDeadlineMs));
        EXPECT_FALSE(dialog->destroyed());
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->destroyed());
        runner = nullptr;
        QCoreApplication::sendPostedEvents();
    }
}

// ---- the library's factory and the main program's path

TEST_F(DialogWindowTest, ObjectLoaderMakesEveryNameOfTheLibrary)
{
    CComPtr<IObjectLoader> loader;
    ASSERT_EQ(loader.CoCreateInstance(CLSID_ObjectLoader), S_OK);
    for (const char16_t* name : {u"Paneron.JAXDialog", u"paneron.jaxdialog", u"Paneron.DialogsManager", u"Paneron.DForm",
                                 u"Paneron.DPanel", u"Paneron.DLayoutPanel", u"Fennick.DTabCtrl",
                                 u"Paneron.ControlItems"}) {
        SCOPED_TRACE(utf16ToUtf8(name));
        CComPtr<IDispatch> made;
        EXPECT_EQ(loader->CreateObject(CComBSTR(u"Paneron\\Paneron"), CComBSTR(name), &made), S_OK);
        EXPECT_TRUE(made);
    }
    CComPtr<IDispatch> window;
    EXPECT_EQ(loader->CreateObject(CComBSTR(u"Paneron\\Paneron"), CComBSTR(u"Paneron.DWindow"), &window),
              CLASS_E_CLASSNOTAVAILABLE);
}

// What the main program does to show its options dialog, with the file missing.
TEST_F(DialogWindowTest, MainProgramPathWithAMissingDialogFile)
{
    CComPtr<IObjectLoader> loader;
    ASSERT_EQ(loader.CoCreateInstance(CLSID_ObjectLoader), S_OK);
    CComPtr<IDispatch> made, bagDispatch;
    ASSERT_EQ(loader->CreateObject(CComBSTR(u"Paneron\\Paneron"), CComBSTR(u"Paneron.JAXDialog"), &made), S_OK);
    CComPtr<IJAXDialog> runner;
    ASSERT_EQ(made.QueryInterface(&runner.p), S_OK);
    ASSERT_EQ(loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), &bagDispatch), S_OK);
    EXPECT_EQ(runner->AddNamedItem(CComBSTR(u"kv_parameters"), bagDispatch), S_OK);
    EXPECT_EQ(runner->SetPathToConfig(CComBSTR(utf8ToUtf16(m_scratch / "config/dialogData.xml"))), S_OK);
    EXPECT_EQ(runner->SetPath(CComBSTR(utf8ToUtf16(m_folder))), S_OK);
    tagEDialogResult result = ResRetry;
    EXPECT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(m_folder + "/Options.dialog")), VARIANT_TRUE, &result), S_FALSE);
    EXPECT_EQ(result, ResUnknown);
    tagEDialogResult stored = ResRetry;
    runner->get_result(&stored);
    EXPECT_EQ(stored, ResUnknown);
    EXPECT_FALSE(std::filesystem::exists(m_scratch / "config/dialogData.xml"));
}

TEST_F(DialogWindowTest, RunnerTextWithoutPathAndDefinitionsWithoutForm)
{
    CComPtr<IJAXDialog> runner = makeRunner();
    tagEDialogResult result = ResRetry;
    EXPECT_EQ(runner->ShowDialog(CComBSTR(u"<dialog><Form Text=\"x\"/></dialog>"), VARIANT_TRUE, &result), S_FALSE);
    EXPECT_EQ(result, ResUnknown);
    const std::string noForm = writeDialog("noform.dialog", "<dialog><Other/></dialog>");
    EXPECT_EQ(runner->ShowDialog(CComBSTR(utf8ToUtf16(noForm)), VARIANT_TRUE, &result), S_FALSE);
    // text with a dialog folder: shown, its Text tells it apart in the placement file
    runner->SetPath(CComBSTR(utf8ToUtf16(m_folder)));
    ASSERT_EQ(runner->ShowDialog(CComBSTR(u"<dialog><Form Name=\"main\" Text=\"From text\"/></dialog>"), VARIANT_FALSE,
                                 nullptr),
              S_OK);
    ASSERT_TRUE(windowOf(runner));
    EXPECT_EQ(windowOf(runner)->windowTitle(), "From text");
    QTest::keyClick(windowOf(runner), Qt::Key_Escape);
}

// ---- kvdialog

// kvdialog carries its own copy of the engine, outside the engine library's
// folder: it must still find the control libraries' descriptors there.
TEST_F(DialogWindowTest, KvDialogFindsTheInstalledControls)
{
    const std::string file = m_folder + "/controls.dialog";
    ScratchFolder::writeFile(file, "<dialog><Form Name=\"probe\" Text=\"Probe\" Width=\"200\" Height=\"120\">"
                                   "<Button Name=\"okButton\" Text=\"Press me\" Dock=\"bottom\"/>"
                                   "</Form></dialog>");
    std::string error;
    const std::optional<KvDialogProgram::Options> options = KvDialogProgram::parse({file, "--modeless"}, error);
    ASSERT_TRUE(options);
    KvDialogProgram program;
    ASSERT_EQ(program.show(*options), S_OK);
    CEngineDialog* dialog = program.window();
    ASSERT_TRUE(dialog);
    bool found = false;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        found = found || button->text() == "Press me";
    EXPECT_TRUE(found);
    bool closed = false;
    program.whenClosed([&closed] { closed = true; });
    QTest::keyClick(dialog, Qt::Key_Escape);
    while (!closed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// kvdialog itself, modal and modeless, with a definition that closes while
// it loads: the program ends (it used to wait forever for a modal Close from
// the top level or OnLoad) with the result that a Close after the load gives
// (a modeless run used to print the result it had before it was shown).
TEST_F(DialogWindowTest, KvDialogEndsWhenTheDialogClosesWhileLoading)
{
    for (const bool modal : {true, false})
        for (const CloseAt& at : kCloseAt) {
            SCOPED_TRACE(std::string(at.what) + (modal ? " (modal)" : " (modeless)"));
            const std::string file = writeDialog("closing.dialog", closingDefinition(at, false)); // kvdialog has no log

            const std::string output = m_folder + "/kvdialog.out";
            std::vector<std::string> args = {KV_KVDIALOG, file};
            if (!modal)
                args.push_back("--modeless");
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            pid_t child = 0;
            const int spawned = ::posix_spawn(&child, KV_KVDIALOG, &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            ASSERT_EQ(spawned, 0);
            int status = -1;
            const bool ended = waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kCloseDeadlineMs);
            if (!ended) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
            EXPECT_TRUE(ended) << "kvdialog did not end";
            if (!ended)
                continue;
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0); // a leak the sanitizer finds ends it otherwise
            std::ifstream in(output);
            const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(printed, modal ? "result 3\n" : "result 2\n");
        }
}

// kvdialog's own calls (whenClosed, then the application's event loop, which
// done quits) for a modeless window that has gone before it is watched: the
// loop ends, with the result the dialog set. It used to wait for ever: done
// ran inside whenClosed, and its quit, before the loop, was lost.
TEST_F(DialogWindowTest, KvDialogEndsWhenTheWindowWentBeforeItIsWatched)
{
    const std::string file = writeDialog("gone.dialog", "<dialog><Form Name=\"main\" Text=\"Gone\" Width=\"200\""
                                                        " Height=\"100\"/><script><![CDATA[\n"
                                                        "main.DialogResult = 3;\n]]></script></dialog>");
    KvDialogProgram program;
    ASSERT_EQ(program.show({file, true}), S_OK);
    CEngineDialog* dialog = program.window();
    ASSERT_TRUE(dialog);
    dialog->destroyWindow(); // the window goes first ...
    ASSERT_TRUE(dialog->destroyed());
    EXPECT_EQ(program.window(), nullptr);
    bool closed = false;
    program.whenClosed([&closed] { // ... and is watched after
        closed = true;
        QCoreApplication::quit();
    });
    // only a run that would never end waits for the deadline
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&rescued] {
        rescued = true;
        QCoreApplication::quit();
    });
    rescue.start(kCloseDeadlineMs);
    QCoreApplication::exec();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(rescued) << "the event loop did not end";
    EXPECT_EQ(program.result(), ResYes);
}

TEST_F(DialogWindowTest, KvDialogShowsTheSampleAndFollowsAResize)
{
    std::string error;
    EXPECT_FALSE(KvDialogProgram::parse({}, error));
    EXPECT_FALSE(KvDialogProgram::parse({"a", "b"}, error));
    const std::optional<KvDialogProgram::Options> options =
        KvDialogProgram::parse({std::string(KV_PANERON_SAMPLES) + "/Sample.dialog", "--modeless"}, error);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->modeless);
    KvDialogProgram program;
    ASSERT_EQ(program.show(*options), S_OK);
    CEngineDialog* dialog = program.window();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Sample dialog");
    ASSERT_TRUE(dialog->sizeGrip());
    const std::filesystem::path folder = std::filesystem::path(KV_TEST_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    QCoreApplication::sendPostedEvents();
    // every group frame of the sample shows the controls it holds, painted over the frame
    const QList<QGroupBox*> frames = dialog->findChildren<QGroupBox*>();
    int shownFrames = 0;
    for (QGroupBox* frame : frames) {
        if (!frame->isVisible())
            continue;
        ++shownFrames;
        SCOPED_TRACE(frame->title().toStdString());
        const QObjectList& siblings = frame->parentWidget()->children();
        int held = 0;
        for (QObject* sibling : siblings) {
            auto* window = qobject_cast<QWidget*>(sibling);
            if (window && window != frame && window->isVisible() && frame->geometry().contains(window->geometry()) &&
                siblings.indexOf(window) > siblings.indexOf(frame))
                ++held;
        }
        EXPECT_GE(held, 1);
    }
    EXPECT_EQ(shownFrames, 4); // header, footer and the first page's two groups
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((folder / "kvdialog_sample.png").string())));
    QWidget* tabs = nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (dynamic_cast<CTabWindow*>(child))
            tabs = child;
    ASSERT_TRUE(tabs);
    const QSize before = tabs->size();
    dialog->resize(dialog->width() + 160, dialog->height() + 100);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tabs->width(), before.width() + 160); // the filling tab control follows the window
    EXPECT_EQ(tabs->height(), before.height() + 100);
    EXPECT_EQ(dialog->sizeGrip()->geometry().bottomRight(), dialog->rect().bottomRight());
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString((folder / "kvdialog_sample_resized.png").string())));
    bool closed = false;
    program.whenClosed([&closed] { closed = true; });
    QTest::keyClick(dialog, Qt::Key_Escape);
    while (!closed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(program.window(), nullptr);
}
