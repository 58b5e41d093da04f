// PendingRenameRun: carrying out the machine hive's deferred file operations
// (PendingRenameValue.h), the work the system does at its next start. The
// host does it at its own start, before it loads the plug-in, so the
// plug-in's install-folder check sees only what is still pending. Each pair
// in order: an empty target deletes the source, any other renames the source
// to the target, which must not exist unless the target starts with "!".
//
// Safe forms:
// - Both paths must be absolute (taken lexically: "." and ".." folded);
//   relative ones are refused.
// - No symbolic link is followed: a link is itself what is deleted or
//   renamed, and a link among a path's folders refuses the pair.
// - A delete removes a folder only when it is empty; a delete whose source
//   is already gone is done.
// Every pair and every failure is written to the install log. A pair that
// failed stays in the value, done ones and padding leave it; the value is
// rewritten through the registry, or deleted when nothing is left. A value
// that cannot be read, is not a REG_MULTI_SZ or whose key cannot be written
// is left alone and nothing is carried out. The caller's module provides the
// install log (common/InstallLog.cpp). Any thread; blocks on the file system.
#pragma once

namespace pending_renames {

struct RunReport {
    int done = 0; // pairs carried out (and left out of the value)
    int kept = 0; // pairs that failed and stay
};

RunReport carryOut();

} // namespace pending_renames
