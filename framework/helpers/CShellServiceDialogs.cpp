// CShellService's dialogs: the folder picker, the open and save dialogs
// (QFileDialog), message boxes and the properties of files.
//
// Choices for this system:
// - Filters are "description|pattern" pairs as before; the dialog shows them
//   as "description (patterns)", and the first is preselected. There is no
//   fixed length of the filter list or of a chosen path.
// - The save dialog gives the chosen name the extension of the chosen filter
//   only when that filter is one "*.ext" pattern; otherwise the typed name
//   stays as it is (with defExt added when it has no extension and no filter
//   was given). It asks before replacing a file only with OFN_OVERWRITEPROMPT.
// - Properties of several items show those that lie in the first item's
//   folder; items elsewhere are skipped (a bare name is never looked up in
//   another folder, which could name a different file). One item shows the
//   shell layer's properties; several share our own modeless sheet: names,
//   location, total size and their number.
#include "CShellService.h"

#include "ShellServiceRules.h"

#include <framework/wendiro/IWendiro.h>

#include <HandleTable.h>
#include <MessageBoxService.h>
#include <PathRules.h>
#include <TextConv.h>
#include <shell/ShellUi.h>

#include "CZibFile.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>

#include <sys/stat.h>

namespace {

constexpr ULONG kOverwritePrompt = 0x2;

QString toQ(BSTR text)
{
    const std::u16string_view view = KvBstrView(text);
    return QString::fromUtf16(view.data(), qsizetype(view.size()));
}

bool hasUserInterface() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Runs a file dialog modally; the chosen path, nullopt on cancel.
std::optional<std::string> runFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fromQString(dialog.selectedFiles().front());
}

void setFilters(QFileDialog& dialog, BSTR masked, std::vector<DialogFilter>& filters)
{
    filters = parseDialogFilters(KvBstrView(masked));
    QStringList texts;
    for (const DialogFilter& filter : filters) {
        const std::u16string text = dialogFilterText(filter);
        texts << QString::fromUtf16(text.data(), qsizetype(text.size()));
    }
    if (texts.isEmpty())
        return;
    dialog.setNameFilters(texts);
    dialog.selectNameFilter(texts.front());
}

std::optional<std::string> stringItem(const VARIANT& value)
{
    CComVariant plain;
    if (FAILED(VariantCopyInd(&plain, &value)) || plain.vt != VT_BSTR)
        return std::nullopt;
    return utf16ToUtf8(KvBstrView(plain.bstrVal));
}

bool exists(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

void showPropertySheet(const std::vector<std::string>& paths)
{
    QWidget* owner = QApplication::activeWindow();
    auto* sheet = new QDialog(owner); // the owner, or Qt when it closes, deletes it
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setObjectName(QStringLiteral("OmnivellPropertySheet"));
    auto* layout = new QFormLayout(sheet);
    const QLocale locale;
    qint64 bytes = 0;
    QString names;
    for (const std::string& path : paths) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            bytes += st.st_size;
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += toQString(PathRules::lastComponent(path));
    }
    layout->addRow(QObject::tr("Name:"), new QLabel(names, sheet));
    layout->addRow(QObject::tr("Location:"), new QLabel(toQString(PathRules::parentPath(paths.front())), sheet));
    layout->addRow(QObject::tr("Size:"), new QLabel(locale.formattedDataSize(bytes), sheet));
    layout->addRow(QObject::tr("Items:"), new QLabel(locale.toString(qlonglong(paths.size())), sheet));
    sheet->setProperty("items", qlonglong(paths.size()));
    sheet->setWindowTitle(QObject::tr("Properties"));
    sheet->show(); // modeless, as property sheets are
}

} // namespace

HRESULT CShellService::_fileObject(const std::string& path, IDispatch** file)
{
    CComPtr<IXFile> object;
    const HRESULT hr = CZibFile::create(CComBSTR(utf8ToUtf16(path)), &object);
    if (FAILED(hr))
        return hr;
    return object.QueryInterface(file);
}

HRESULT CShellService::BrowseForFolder(LONG winHandle, BSTR caption, BSTR directory, BSTR* folder) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!folder)
            return E_POINTER;
        *folder = nullptr;
        if (!hasUserInterface())
            return S_OK;
        QFileDialog dialog(_ownerWindow(winHandle), toQ(caption));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        const std::string start = utf16ToUtf8(KvBstrView(directory));
        struct stat st{};
        if (!start.empty() && ::stat(start.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            dialog.setDirectory(toQString(start));
        std::optional<std::string> chosen = runFileDialog(dialog);
        if (!chosen)
            return S_OK; // cancel: no folder
        PathRules::addTrailingSeparator(*chosen);
        const std::u16string text = utf8ToUtf16(*chosen);
        *folder = SysAllocStringLen(text.data(), UINT(text.size()));
        return *folder ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT CShellService::OpenFileDlg(BSTR masked, BSTR root, BSTR title, ULONG, IDispatch** file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        *file = nullptr;
        if (!hasUserInterface())
            return S_OK;
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("OmnivellOpenFileDialog"));
        if (!KvBstrView(title).empty())
            dialog.setWindowTitle(toQ(title));
        if (!KvBstrView(root).empty())
            dialog.setDirectory(toQ(root));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile); // the path and the file must exist
        std::vector<DialogFilter> filters;
        setFilters(dialog, masked, filters);
        const std::optional<std::string> chosen = runFileDialog(dialog);
        if (!chosen)
            return S_OK;
        return _fileObject(*chosen, file);
    });
}

HRESULT CShellService::SaveFileDlg(BSTR filename, BSTR masked, BSTR root, BSTR title, ULONG flags, BSTR defExt,
                                   IDispatch** file) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        *file = nullptr;
        if (!hasUserInterface())
            return S_OK;
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("OmnivellSaveFileDialog"));
        if (!KvBstrView(title).empty())
            dialog.setWindowTitle(toQ(title));
        if (!KvBstrView(root).empty())
            dialog.setDirectory(toQ(root));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!(flags & kOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!KvBstrView(filename).empty())
            dialog.selectFile(toQ(filename));
        std::vector<DialogFilter> filters;
        setFilters(dialog, masked, filters);
        const std::optional<std::string> chosen = runFileDialog(dialog);
        if (!chosen)
            return S_OK;
        std::optional<std::u16string> pattern;
        if (!filters.empty()) {
            const QStringList texts = dialog.nameFilters();
            const qsizetype index = texts.indexOf(dialog.selectedNameFilter());
            pattern = filters[std::size_t(index >= 0 && std::size_t(index) < filters.size() ? index : 0)].pattern;
        }
        return _fileObject(savePathFor(*chosen, pattern, KvBstrView(defExt)), file);
    });
}

HRESULT CShellService::MessageBox(BSTR text, BSTR caption, ULONG type, LONG, LONG* choice) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const int answer = KvMessageBox(utf16ToUtf8(KvBstrView(text)).c_str(), utf16ToUtf8(KvBstrView(caption)).c_str(), UINT(type));
        if (choice)
            *choice = LONG(answer);
        return S_OK;
    });
}

std::optional<std::vector<std::string>> CShellService::s_propertyItems(const VARIANT& files)
{
    CComVariant plain;
    if (FAILED(VariantCopyInd(&plain, &files)))
        return std::nullopt;
    if (plain.vt == VT_BSTR) {
        const std::string path = utf16ToUtf8(KvBstrView(plain.bstrVal));
        if (!exists(path))
            return std::nullopt; // nothing the shell could name
        return std::vector<std::string>{path};
    }
    CComQIPtr<IWendiroCollection> collection(plain.vt == VT_DISPATCH ? plain.pdispVal : nullptr);
    if (!collection)
        return std::nullopt;
    LONG count = 0;
    if (FAILED(collection->get_Count(&count)) || count <= 0)
        return std::nullopt;
    std::vector<std::string> items;
    std::string folder;
    for (LONG i = 0; i < count; ++i) {
        CComVariant item;
        if (FAILED(collection->get_Item(i, &item)))
            continue;
        const std::optional<std::string> path = stringItem(item);
        if (count == 1)
            return path ? s_propertyItems(item) : std::nullopt;
        if (!path)
            continue; // non-string items are skipped
        if (folder.empty())
            folder = PathRules::parentPath(*path);
        if (PathRules::parentPath(*path) == folder && exists(*path))
            items.push_back(*path);
    }
    return items;
}

HRESULT CShellService::ShowProperties(VARIANT files) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::optional<std::vector<std::string>> items = s_propertyItems(files);
        if (!items)
            return E_INVALIDARG;
        if (items->size() == 1)
            KvShowProperties(items->front(), 0); // the shell's own sheet of one item
        else if (!items->empty() && hasUserInterface())
            showPropertySheet(*items);
        return S_OK;
    });
}
