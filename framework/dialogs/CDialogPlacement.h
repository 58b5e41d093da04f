// CDialogPlacement: where each scripted dialog stood and how large it was, kept
// per dialog in one small XML file (<Dialogs><Dialog Path Top Left Width
// Height Maximized/>...</Dialogs>) that every dialog window of the user reads
// when it opens and updates when it closes. User-interface thread; several
// processes may share the file.
//
// Choices for this system:
// - An update reads, changes and writes the file under an exclusive lock of
//   "<file>.lock" and replaces it atomically, so two dialogs closing at once
//   both keep their entries.
// - A file that is not well-formed is renamed aside ("<file>.damaged") before
//   a new one is written, so nothing the user had is silently overwritten.
// - A position counts whenever the stored size is above 0: x or y of 0 and
//   negative positions (a screen left of or above the primary one) restore.
#pragma once

#include <optional>
#include <string>

struct DialogPlacement {
    int left = -1, top = -1, width = -1, height = -1; // window rectangle, screen pixels; -1: not stored
    bool maximized = false;
    // A size above 0 in both directions: the position and size are usable.
    bool usable() const { return width > 0 && height > 0; }
};

namespace DialogPlacementFile {

// The key of a dialog: its path followed by its title, "/" as "\", lower case.
std::string normalizeKey(const std::string& path, const std::string& title);
// The stored placement of key; nullopt when the file has none (or cannot be read).
std::optional<DialogPlacement> read(const std::string& file, const std::string& key);
// Stores the placement of key, keeping every other dialog's; false when the
// file could not be written (the reason is in the framework log).
bool write(const std::string& file, const std::string& key, const DialogPlacement& placement);

} // namespace DialogPlacementFile
