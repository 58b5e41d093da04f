// The shell service made through the object loader: the clipboard offscreen,
// URL parts, change notifications, archives, COM registration and
// categories, printers, system values, the folder picker driven by events,
// properties of collections, and a script starting a program that exits with 3.
#include "HelpersTestSupport.h"
#include "ZipFixture.h"

#include <framework/helpers/CShellService.h>
#include <framework/helpers/IShellService.h>
#include <framework/wendiro/IWendiro.h>

#include <HandleTable.h>
#include <MessageBoxService.h>
#include <Registry.h>
#include <shell/ChangeNotify.h>
#include <shell/ShellPaths.h>
#include <shell/ShellUi.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

std::string text(const CComBSTR& value) { return KvBstrToUtf8(value); }

class ShellService : public HelpersTest {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        ensureApplication();
        CComPtr<IDispatch> object = createThroughLoader(u"Omnivell.ShellService");
        m_shell = object;
        ASSERT_TRUE(m_shell);
    }
    void TearDown() override
    {
        m_shell = nullptr;
        HelpersTest::TearDown();
    }
    CComQIPtr<IShellService> m_shell;
};

} // namespace

TEST_F(ShellService, ClipboardTakesTheTextAsUnicodeAndAnsi)
{
    ASSERT_EQ(m_shell->CopyToClipboard(CComBSTR(u"é")), S_OK);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("é"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-16")), QByteArray("\xE9\x00", 2));
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray("\xC3\xA9"));

    ASSERT_EQ(m_shell->CopyToClipboard(CComBSTR(u"")), S_OK);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(m_shell->CopyToClipboard(nullptr), S_OK);
}

TEST_F(ShellService, UrlPartsAndEnvironmentAndSystemValues)
{
    CComBSTR part;
    ASSERT_EQ(m_shell->GetUrlPart(CComBSTR(u"ftp://user:pw@host.example:21/x"), UP_USER, &part), S_OK);
    EXPECT_EQ(text(part), "user");
    part.Empty();
    ASSERT_EQ(m_shell->GetUrlPart(CComBSTR(u"ftp://user:pw@host.example:21/x"), UP_PWD, &part), S_OK);
    EXPECT_EQ(text(part), "pw");
    part.Empty();
    ASSERT_EQ(m_shell->GetUrlPart(CComBSTR(u"ftp://user:pw@host.example:21/x"), tagEUrlPart(0), &part), S_OK);
    EXPECT_EQ(text(part), "host.example");
    EXPECT_EQ(m_shell->GetUrlPart(nullptr, UP_HOST, &part), E_POINTER);

    setEnv("KV_SHELL_SERVICE_TEST", "value");
    CComBSTR expanded;
    ASSERT_EQ(m_shell->ExpandEnvironmentStrings(CComBSTR(u"[%KV_SHELL_SERVICE_TEST%]"), &expanded), S_OK);
    EXPECT_EQ(text(expanded), "[value]");

    CComBSTR message, computer, user;
    ASSERT_EQ(m_shell->get_errorLookup(2, &message), S_OK);
    EXPECT_FALSE(text(message).empty());
    ASSERT_EQ(m_shell->get_computerName(&computer), S_OK);
    EXPECT_FALSE(text(computer).empty());
    ASSERT_EQ(m_shell->GetUserName(&user), S_OK);
    EXPECT_FALSE(text(user).empty());
    CComPtr<IDispatch> holder;
    EXPECT_EQ(m_shell->get_mb(&holder), S_OK);
    EXPECT_FALSE(holder);
}

TEST_F(ShellService, ChangeNotificationsCheckTheirItems)
{
    constexpr LONG kCreate = 0x2, kRenameItem = 0x1, kRenameFolder = 0x20000, kAssociation = 0x08000000;
    EXPECT_EQ(m_shell->SendChangeNotify(kRenameItem, CComBSTR(u"/a"), CComBSTR(u"")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SendChangeNotify(kRenameFolder, CComBSTR(u"/a"), CComBSTR(u"")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SendChangeNotify(kCreate, CComBSTR(u"/a"), CComBSTR(u"/b")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SendChangeNotify(kAssociation, CComBSTR(u""), CComBSTR(u"")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SendChangeNotify(kCreate, nullptr, CComBSTR(u"")), E_POINTER);

    // accepted ones reach the shell's receivers
    struct Receiver : IShellChangeReceiver {
        void onShellChange(LONG event, PCIDLIST_ABSOLUTE first, PCIDLIST_ABSOLUTE second) override
        {
            char a[4096] = {}, b[4096] = {};
            if (first)
                SHGetPathFromIDListA(first, a);
            if (second)
                SHGetPathFromIDListA(second, b);
            seen.push_back(std::to_string(event) + " " + a + (second ? std::string(" ") + b : std::string()));
        }
        std::vector<std::string> seen;
    } receiver;
    const SHChangeNotifyEntry everything{nullptr, TRUE};
    const ULONG registration = SHChangeNotifyRegister(&receiver, SHCNRF_ShellLevel, SHCNE_ALLEVENTS, 1, &everything);
    ASSERT_NE(registration, 0u);
    const std::string a = m_scratch / "a.txt", b = m_scratch / "b.txt";
    ScratchFolder::writeFile(a, "a");
    EXPECT_EQ(m_shell->SendChangeNotify(kCreate, CComBSTR(a.c_str()), CComBSTR(u"")), S_OK);
    EXPECT_EQ(m_shell->SendChangeNotify(kRenameItem, CComBSTR(a.c_str()), CComBSTR(b.c_str())), S_OK);
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.seen.size() >= 2; }, 10000));
    SHChangeNotifyDeregister(registration);
    EXPECT_EQ(receiver.seen, (std::vector<std::string>{"2 " + a, "1 " + a + " " + b}));
}

TEST_F(ShellService, ArchivesExtractIntoTheFolderAndRefusalsFail)
{
    const std::string archive = m_scratch / "in.zip";
    ASSERT_TRUE(buildZip(archive, {{"docs/a.txt", "alpha"}}));
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(m_shell->UncompressArchive(CComBSTR(archive.c_str()), CComBSTR((m_scratch / "out/").c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(ScratchFolder::readFile(m_scratch / "out/docs/a.txt"), "alpha");

    ASSERT_TRUE(buildZip(m_scratch / "bad.zip", {{"../escape.txt", "x"}}));
    ASSERT_EQ(m_shell->UncompressArchive(CComBSTR((m_scratch / "bad.zip").c_str()), CComBSTR((m_scratch / "bad").c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_FALSE(std::filesystem::exists(m_scratch / "escape.txt"));
    ASSERT_EQ(m_shell->UncompressArchive(CComBSTR((m_scratch / "missing.zip").c_str()), CComBSTR(m_scratch.path().c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ASSERT_EQ(m_shell->UncompressArchive(nullptr, CComBSTR(u"/tmp"), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
}

TEST_F(ShellService, RegistrationRunsTheToolAndCategoriesAreKeys)
{
    const std::string vocabra = binFolder() + "/Vocabra.so";
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(m_shell->RegisterCOMLibrary(CComBSTR(vocabra.c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_TRUE(classesKeyExists("Omnivell.Vocabra"));
    ASSERT_EQ(m_shell->UnregisterCOMLibrary(CComBSTR(vocabra.c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_FALSE(classesKeyExists("Omnivell.Vocabra"));
    ASSERT_EQ(m_shell->RegisterCOMLibrary(CComBSTR((m_scratch / "none.so").c_str()), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ASSERT_EQ(m_shell->RegisterCOMLibrary(CComBSTR(u"-u"), &ok), S_OK) << "an option is never passed as a path";
    EXPECT_EQ(ok, VARIANT_FALSE);

    const CComBSTR clsid(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"), catid(u"{40FC6ED5-2438-11CF-A3DB-080036F12502}");
    const std::string key = "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}";
    ASSERT_EQ(m_shell->RegisterClassImplCategory(clsid, catid, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(classesKeyExists(key));
    ASSERT_EQ(m_shell->RegisterClassImplCategory(clsid, catid, VARIANT_FALSE), S_OK);
    EXPECT_FALSE(classesKeyExists(key));
    EXPECT_EQ(m_shell->RegisterClassImplCategory(CComBSTR(u"not a guid"), catid, VARIANT_TRUE), E_FAIL);
}

TEST_F(ShellService, PrinterNamesWithBlanksOrControlsAreRefused)
{
    EXPECT_EQ(m_shell->SetDefaultPrinter(CComBSTR(u"Office Laser")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SetDefaultPrinter(CComBSTR(u"ctl\x01name")), E_INVALIDARG);
    EXPECT_EQ(m_shell->SetDefaultPrinter(nullptr), E_POINTER);
    EXPECT_EQ(m_shell->SetDefaultPrinter(CComBSTR(u"no_such_printer_here")), HRESULT_FROM_WIN32(1801));
    EXPECT_FALSE(std::filesystem::exists(CShellService::s_lpoptionsPath()));
}

TEST_F(ShellService, FolderPickerAnswersTheChosenFolderWithASeparator)
{
    std::filesystem::create_directories(m_scratch / "pick/inner");
    QWidget owner;
    owner.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose"));
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(m_scratch / "pick"));
        dialog->selectFile(QString::fromStdString(m_scratch / "pick/inner"));
        static_cast<QDialog*>(dialog)->accept(); // as the OK button does
    });
    CComBSTR folder;
    const LONG handle = LONG(CHandleTable::instance().windowHandle(&owner));
    ASSERT_EQ(m_shell->BrowseForFolder(handle, CComBSTR(u"Choose"), CComBSTR((m_scratch / "pick").c_str()), &folder), S_OK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(text(folder), m_scratch / "pick/inner/");

    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            static_cast<QDialog*>(dialog)->reject();
    });
    CComBSTR none;
    ASSERT_EQ(m_shell->BrowseForFolder(0, CComBSTR(u"Cancel me"), nullptr, &none), S_OK);
    EXPECT_EQ(none.m_str, nullptr);
}

TEST_F(ShellService, PropertiesOfACollectionKeepTheFirstItemsFolder)
{
    std::filesystem::create_directories(m_scratch / "here");
    std::filesystem::create_directories(m_scratch / "elsewhere");
    for (const char* name : {"here/a.txt", "here/b.txt", "elsewhere/c.txt", "here/c.txt"})
        ScratchFolder::writeFile(m_scratch / name, name);
    CComQIPtr<IWendiroCollection> collection(createThroughLoader(u"Omnivell.Collection", nullptr, u"Wendiro"));
    ASSERT_TRUE(collection);
    for (const char* name : {"here/a.txt", "here/b.txt", "elsewhere/c.txt"})
        ASSERT_EQ(collection->Add(CComVariant((m_scratch / name).c_str())), S_OK);
    ASSERT_EQ(collection->Add(CComVariant(LONG(5))), S_OK);
    CComVariant files(static_cast<IDispatch*>(collection));
    const auto items = CShellService::s_propertyItems(files);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (std::vector<std::string>{m_scratch / "here/a.txt", m_scratch / "here/b.txt"}))
        << "c.txt lies elsewhere; the here/c.txt of the same name is not it";

    EXPECT_FALSE(CShellService::s_propertyItems(CComVariant(u"")).has_value());
    EXPECT_FALSE(CShellService::s_propertyItems(CComVariant((m_scratch / "missing").c_str())).has_value());
    EXPECT_FALSE(CShellService::s_propertyItems(CComVariant(LONG(1))).has_value());
    EXPECT_EQ(m_shell->ShowProperties(CComVariant(u"")), E_INVALIDARG);
    std::vector<std::string> shown;
    const KvPropertiesPresenter previous = KvSetPropertiesPresenter([&shown](const std::string& path, HWND) { shown.push_back(path); });
    EXPECT_EQ(m_shell->ShowProperties(CComVariant((m_scratch / "here/a.txt").c_str())), S_OK);
    KvSetPropertiesPresenter(previous);
    EXPECT_EQ(shown, std::vector<std::string>{m_scratch / "here/a.txt"});
    ASSERT_EQ(m_shell->ShowProperties(files), S_OK);
    QWidget* sheet = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("OmnivellPropertySheet") && window->isVisible())
            sheet = window;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->property("items").toLongLong(), 2);
    sheet->close();
}

TEST_F(ShellService, FontsAndWindowQueries)
{
    CComVariant fonts;
    ASSERT_EQ(m_shell->GetSystemFonts(&fonts), S_OK);
    ASSERT_EQ(fonts.vt, VT_ARRAY | VT_VARIANT);
    LONG lower = 0, upper = -1;
    ASSERT_EQ(SafeArrayGetLBound(fonts.parray, 1, &lower), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(fonts.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper - lower + 1, LONG(QFontDatabase::families().size()));
    for (LONG i = lower; i <= upper && i < lower + 3; ++i) {
        CComVariant font;
        ASSERT_EQ(SafeArrayGetElement(fonts.parray, &i, &font), S_OK);
        ASSERT_EQ(font.vt, VT_DISPATCH);
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"Name")};
        DISPID id = 0;
        ASSERT_EQ(font.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        CComVariant name;
        ASSERT_EQ(font.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &name, nullptr, nullptr), S_OK);
        ASSERT_EQ(name.vt, VT_BSTR);
        EXPECT_EQ(QString::fromUtf16(name.bstrVal), QFontDatabase::families().at(i));
    }

    QWidget top;
    auto* child = new QWidget(&top); // the top window owns it
    auto* grandchild = new QWidget(child);
    top.show();
    CHandleTable& handles = CHandleTable::instance();
    const LONG topHandle = LONG(handles.windowHandle(&top)), deepHandle = LONG(handles.windowHandle(grandchild));
    VARIANT_BOOL isChild = VARIANT_FALSE;
    ASSERT_EQ(m_shell->IsChildWindow(topHandle, deepHandle, &isChild), S_OK);
    EXPECT_EQ(isChild, VARIANT_TRUE);
    ASSERT_EQ(m_shell->IsChildWindow(deepHandle, topHandle, &isChild), S_OK);
    EXPECT_EQ(isChild, VARIANT_FALSE);
    ASSERT_EQ(m_shell->IsChildWindow(topHandle, topHandle, &isChild), S_OK);
    EXPECT_EQ(isChild, VARIANT_FALSE);
    top.activateWindow();
    QApplication::setActiveWindow(&top);
    LONG foreground = 0;
    ASSERT_EQ(m_shell->GetForegroundWindow(&foreground), S_OK);
    EXPECT_EQ(foreground, topHandle);
}

TEST_F(ShellService, MessageBoxAnswersTheButtonChosen)
{
    std::vector<KvMessageBoxRequest> asked;
    const KvMessageBoxHandler previous = KvSetMessageBoxHandler([&asked](const KvMessageBoxRequest& request) {
        asked.push_back(request);
        return IDNO;
    });
    LONG choice = 0;
    const HRESULT hr = m_shell->MessageBox(CComBSTR(u"Remove it?"), CComBSTR(u"Korvane"), MB_YESNO, 0, &choice);
    KvSetMessageBoxHandler(previous);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(choice, IDNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Remove it?");
    EXPECT_EQ(asked[0].caption, "Korvane");
    EXPECT_EQ(asked[0].type, UINT(MB_YESNO));
}
