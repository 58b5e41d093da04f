/*
 * Looks up modules, paths and drives, starts programs, and adjusts colours and draws text for the
 * views. The functions keep no state between calls and stand alone, except that addColorLuminance
 * ends in setColorLuminance. The lookups and the program start report failure as an empty string
 * or false and do not throw an error of their own.
 */
#include "ViewHelpers.h"

#include <CColor.h>
#include <CDrivesEnumeration.h>
#include <KnownFolders.h>
#include <PathRules.h>
#include <Spawn.h>
#include <TextConv.h>
#include <shell/FileInfo.h>
#include <shell/ShellTypes.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <sys/stat.h>

CString GetModuleFolder(const void* addressInModule)
{
    const std::string folder = libraryFolderOf(addressInModule);
    return folder.empty() ? CString() : CString(folder + "/");
}

CString getShellTypeName(const CString& path, bool* ok)
{
    SHFILEINFOA info{};
    // The call returns zero on failure; ok lets the caller tell that from a type name that is
    // merely empty.
    const bool succeeded = SHGetFileInfoA(path.GetString(), 0, &info, sizeof info, SHGFI_TYPENAME) != 0;
    if (ok)
        *ok = succeeded;
    return succeeded ? CString(info.szTypeName) : CString();
}

bool isReparseFolder(const CString& path)
{
    std::string name = path.str();
    PathRules::removeTrailingSeparator(name); // "/x/" names the link itself, not what it leads to
    struct stat own {}, target {};
    // lstat describes the entry itself and stat what it leads to, so a broken link and a link to a
    // file both end here with false.
    if (name.empty() || ::lstat(name.c_str(), &own) != 0 || ::stat(name.c_str(), &target) != 0 ||
        !S_ISDIR(target.st_mode))
        return false;
    if (S_ISLNK(own.st_mode))
        return true;
    // a mount root: a device other than its parent's
    struct stat parent {};
    const std::string up = PathRules::containingFolder(name);
    // With a volume mounted at "/home", its device differs from that of "/", and the answer is
    // true. The root has no parent to differ from and is excluded.
    return name != "/" && !up.empty() && ::stat(up.c_str(), &parent) == 0 && parent.st_dev != own.st_dev;
}

CString getDriveDisplayName(const CString& root)
{
    std::string wanted = root.str();
    // The roots in the list end in "/", so "/home" has to become "/home/" before the exact
    // comparison.
    PathRules::addTrailingSeparator(wanted);
    CDrivesEnumeration drives;
    CEnumAllDrives().fillDrivesEnumerator(drives);
    for (int i = 0; i < drives.getCount(); ++i)
        if (drives.getDrive(unsigned(i)).m_letter.str() == wanted)
            return drives.getDrive(unsigned(i)).m_displayName;
    return CString();
}

bool RunProgram(const CString& program, const std::vector<CString>& arguments, int /*showCommand*/)
{
    if (program.IsEmpty())
        return false;
    std::vector<std::string> argv{program.str()};
    for (const CString& argument : arguments)
        argv.push_back(argument.str());
    KvSpawnOptions options;
    // the program's folder (the path up to its last "/"), the caller's when it has none
    const int slash = program.ReverseFind('/');
    // For "/usr/bin/tool" the last "/" is at 8 and the folder is "/usr/bin"; for "/tool" it is at
    // 0, where Left would give an empty string, hence "/".
    if (slash >= 0)
        options.workingFolder = slash == 0 ? "/" : program.Left(slash).str();
    std::optional<KvChild> child = spawnProgram(argv, options);
    if (!child)
        return false;
    // Without this the ended child would stay as a zombie. Its exit status does not reach the
    // caller.
    reapInBackground(child->pid);
    return true;
}

COLORREF setColorLuminance(COLORREF color, double luminance)
{
    NChartSystem::NUtils::CColor value(color & 0x00FFFFFFu);
    value.setLuminance(float(std::clamp(luminance, 0.0, 1.0)));
    return value.toColorRef() & 0x00FFFFFFu;
}

COLORREF addColorLuminance(COLORREF color, double delta)
{
    NChartSystem::NUtils::CColor value(color & 0x00FFFFFFu);
    // The sum may leave the range, as 0.9 + 0.3 does; setColorLuminance clamps it to 1.0.
    return setColorLuminance(color, double(value.getLuminance()) + delta);
}

void drawTextGdiplus(QPainter& painter, const CRect& rect, const QFont* font, const CString& text, COLORREF color)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (font)
        painter.setFont(*font);
    // A COLORREF holds red in its lowest byte: 0x000080FF is red 255, green 128, blue 0.
    painter.setPen(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
    // Measured after setFont, because the cut depends on the widths of the font that draws.
    const QString line = painter.fontMetrics().elidedText(toQString(text.view()), Qt::ElideMiddle, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    painter.restore();
}
