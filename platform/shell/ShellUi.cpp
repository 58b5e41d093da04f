// The shell layer's user-facing hooks and their standard Qt forms.
#include "ShellUi.h"

#include "ShellItemInfo.h"
#include "ShellPaths.h"

#include <HandleTable.h>
#include <PathRules.h>
#include <TextConv.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>

#include <mutex>

#include <sys/stat.h>

namespace {
// Sends each user-facing shell action, opening, confirming, showing properties and asking for a
// name, to a replaceable hook or, when none is set, to a standard Qt form. The setters swap one
// hook and hand back the previous one; the action calls look the hook up each time, so a change
// takes effect at the next call. The hooks are one shared set without a lock, and the standard
// forms are modal widgets, so this belongs on the user-interface thread.
struct CHooks {
    KvUrlOpener opener;
    KvDeleteConfirmer confirmer;
    KvPropertiesPresenter presenter;
    KvNamePrompt prompt;
};
// Built at the first call, so a hook can be set even while other static objects are still being
// constructed.
CHooks& hooks()
{
    static CHooks s_hooks; // the process's hooks, set by the program or a test
    return s_hooks;
}

// A null owner gives no parent, and the dialog opens as a window of its own.
QWidget* ownerWidget(HWND owner) { return owner ? CHandleTable::instance().window(owner) : nullptr; }

// Only a click on Yes returns true; closing the box or pressing Escape counts as No.
bool standardConfirm(const CDeleteConfirmation& question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete"), QString::fromUtf8(question.text),
                    QMessageBox::Yes | QMessageBox::No, ownerWidget(question.owner));
    // Enter alone must not delete, so the default is the harmless answer.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Shows what can be found out and leaves out the rest: a path that is gone still gets a name and
// location, with an empty type and no size or date.
void standardProperties(const std::string& path, HWND owner)
{
    QDialog dialog(ownerWidget(owner));
    dialog.setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout(&dialog); // owned by the dialog
    LPITEMIDLIST raw = nullptr;
    std::string type;
    if (SUCCEEDED(KvPidlFromPath(path, &raw, true))) {
        // Owns the list from here, so it is freed as soon as the type name has been read.
        CPidl pidl(raw);
        type = KvTypeNameOf(pidl.get());
    }
    struct stat st {};
    // lstat describes a symbolic link itself, so size and date are the link's and not those of its
    // target.
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    form->addRow(QStringLiteral("Name:"), new QLabel(toQString(PathRules::lastComponent(path))));
    form->addRow(QStringLiteral("Type:"), new QLabel(toQString(type)));
    form->addRow(QStringLiteral("Location:"), new QLabel(toQString(path)));
    if (exists) {
        form->addRow(QStringLiteral("Size:"), new QLabel(QLocale().formattedDataSize(qint64(st.st_size))));
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        form->addRow(QStringLiteral("Modified:"), new QLabel(QLocale().toString(modified, QLocale::LongFormat)));
    }
    // Close has the reject role, so its click arrives as rejected, not accepted.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dialog.exec();
}
} // namespace

// Returning the old opener lets a test put it back afterwards; setting an empty one brings back
// the desktop's own handler.
KvUrlOpener KvSetShellUrlOpener(KvUrlOpener opener) { return std::exchange(hooks().opener, std::move(opener)); }
KvDeleteConfirmer KvSetDeleteConfirmer(KvDeleteConfirmer confirmer)
{
    return std::exchange(hooks().confirmer, std::move(confirmer));
}
KvPropertiesPresenter KvSetPropertiesPresenter(KvPropertiesPresenter presenter)
{
    return std::exchange(hooks().presenter, std::move(presenter));
}
KvNamePrompt KvSetNamePrompt(KvNamePrompt prompt) { return std::exchange(hooks().prompt, std::move(prompt)); }

QUrl KvUrlOfPath(const std::string& path)
{
    // percent-encode the bytes themselves, so a name that is no UTF-8 keeps them
    const QByteArray encoded = QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/");
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

// With a hook set, its answer is the result and the desktop is not asked. Otherwise true means the
// request was handed on, not that a program has shown the file.
bool KvShellOpenPath(const std::string& path)
{
    const QUrl url = KvUrlOfPath(path);
    if (hooks().opener)
        return hooks().opener(url);
    return QDesktopServices::openUrl(url);
}

// Only asks; nothing is deleted here. The hook and the standard box get the same finished
// question, so both show the same wording.
bool KvConfirmPermanentDelete(const std::vector<std::string>& paths, HWND owner)
{
    CDeleteConfirmation question;
    question.paths = paths;
    question.owner = owner;
    for (const std::string& p : paths) {
        struct stat st {};
        // lstat keeps a link to a folder from counting as a folder. One real folder among the
        // paths is enough to add the warning about contents.
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            question.hasFolder = true;
    }
    // Gives the display form of a path for the text only; question.paths keeps the original bytes.
    auto shown = [](const std::string& p) { return fromQString(toQString(p)); };
    if (paths.size() == 1) {
        question.text = question.hasFolder
                            ? "Permanently delete the folder \"" + shown(paths[0]) +
                                  "\"? The folder is removed with everything in it."
                            : "Permanently delete \"" + shown(paths[0]) + "\"?";
    } else {
        // Several paths are counted and then listed one to a line, so three paths give "these 3
        // items?" and three quoted lines.
        question.text = "Permanently delete these " + std::to_string(paths.size()) + " items?";
        for (const std::string& p : paths)
            question.text += "\n\"" + shown(p) + "\"";
        if (question.hasFolder)
            question.text += "\nFolders are removed with everything in them.";
    }
    question.text += "\nThis cannot be undone.";
    if (hooks().confirmer)
        return hooks().confirmer(question);
    return standardConfirm(question);
}

void KvShowProperties(const std::string& path, HWND owner)
{
    if (hooks().presenter)
        hooks().presenter(path, owner);
    else
        standardProperties(path, owner);
}

// nullopt means the user cancelled. An accepted name comes back as typed, possibly empty or
// unchanged, so the caller has to check it before renaming.
std::optional<std::string> KvAskNewName(const std::string& oldName, HWND owner)
{
    if (hooks().prompt)
        return hooks().prompt(oldName, owner);
    bool isOk = false;
    const QString text = QInputDialog::getText(ownerWidget(owner), QStringLiteral("Rename"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, toQString(oldName), &isOk);
    // The flag is needed because getText returns an empty string on cancel, which looks just like
    // an emptied field.
    if (!isOk)
        return std::nullopt;
    return fromQString(text);
}
