// ShellUi: the few places where the shell layer meets the user, each
// replaceable so tests record instead of showing: opening a URL (files,
// folders, the containing folder), the confirmation before a permanent delete,
// the properties of an item and the prompt for a new name. User-interface thread.
//
// The standard forms: QDesktopServices::openUrl; our own QMessageBox (Yes/No,
// No the default) whose text names every full path and says that a folder is
// removed with everything in it; a small properties dialog (name, type,
// location, size, modified); QInputDialog for the name.
#pragma once

#include "ShellTypes.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a permanent delete asks; text is the whole question as shown.
struct CDeleteConfirmation {
    std::vector<std::string> paths; // full paths, bytes
    bool hasFolder = false;         // a folder among them (removed with everything in it)
    std::string text;               // UTF-8
    HWND owner = 0;
};

using KvUrlOpener = std::function<bool(const QUrl& url)>;
using KvDeleteConfirmer = std::function<bool(const CDeleteConfirmation& question)>;
using KvPropertiesPresenter = std::function<void(const std::string& path, HWND owner)>;
using KvNamePrompt = std::function<std::optional<std::string>(const std::string& oldName, HWND owner)>;

// Each setter answers the previous hook; an empty hook restores the standard one.
KV_EXPORT KvUrlOpener KvSetShellUrlOpener(KvUrlOpener opener);
KV_EXPORT KvDeleteConfirmer KvSetDeleteConfirmer(KvDeleteConfirmer confirmer);
KV_EXPORT KvPropertiesPresenter KvSetPropertiesPresenter(KvPropertiesPresenter presenter);
KV_EXPORT KvNamePrompt KvSetNamePrompt(KvNamePrompt prompt);

// The file: URL of a path, percent-encoded from its bytes (any name survives).
KV_EXPORT QUrl KvUrlOfPath(const std::string& path);
// Opens a path through the opener; false when it refused.
KV_EXPORT bool KvShellOpenPath(const std::string& path);
// Builds the question for these paths and asks it; true means delete.
KV_EXPORT bool KvConfirmPermanentDelete(const std::vector<std::string>& paths, HWND owner);
KV_EXPORT void KvShowProperties(const std::string& path, HWND owner);
KV_EXPORT std::optional<std::string> KvAskNewName(const std::string& oldName, HWND owner);
