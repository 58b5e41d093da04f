// OrsoloResources: the plug-in's own resources: the verdict icons 102 (failed)
// and 103 (passed), drawn once at the system's small-icon size, and the texts
// of its boxes and of the runtime progress dialog. User-interface thread.
#pragma once

#include <QPixmap>

namespace orsolo_resources {

// The icon resource (an empty pixmap for an id the plug-in does not have).
QPixmap icon(int id);

inline constexpr const char* kProgressText = "Configuring your system.  Please wait...";
inline constexpr const char* kCancelText = "Cancel";
inline constexpr const char* kProductCaption = "Korvane";
inline constexpr const char* kFrameworkCaption = "Omnivell for Windows";
inline constexpr const char* kSupportAddress = "support@velmora.com";

} // namespace orsolo_resources
