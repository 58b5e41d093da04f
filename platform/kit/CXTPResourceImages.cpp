/*
 * Reads a theme file from the program's resources and applies its style and palette to the whole
 * application. SetHandle checks the name, the resource and the main colours before it touches the
 * application or its own two names, so a failed call leaves the previous theme in force.
 */
#include "CXTPResourceImages.h"

#include <TextConv.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QSettings>
#include <QStyleFactory>

namespace {

const std::pair<const char*, QPalette::ColorRole> kRoles[] = {
    {"Window", QPalette::Window},         {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},             {"AlternateBase", QPalette::AlternateBase},
    {"Text", QPalette::Text},             {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText}, {"BrightText", QPalette::BrightText},
    {"Light", QPalette::Light},           {"Midlight", QPalette::Midlight},
    {"Mid", QPalette::Mid},               {"Dark", QPalette::Dark},
    {"Shadow", QPalette::Shadow},         {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText}, {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText}, {"Link", QPalette::Link},
    {"PlaceholderText", QPalette::PlaceholderText},
};

// Reads the colours of one group; false when none was named.
bool s_readGroup(QSettings& file, const char* section, QPalette::ColorGroup group, QPalette& palette)
{
    bool any = false;
    file.beginGroup(QString::fromLatin1(section));
    // A missing or unreadable colour gives an invalid QColor and is passed over, so the role keeps
    // what the palette already had.
    for (const auto& [name, role] : kRoles) {
        const QColor color(file.value(QString::fromLatin1(name)).toString());
        if (!color.isValid())
            continue;
        // Setting a role without a group writes it to the active, inactive and disabled groups
        // together.
        if (group == QPalette::All)
            palette.setColor(role, color);
        else
            palette.setColor(group, role, color);
        any = true;
    }
    // Without this the next section would be looked up inside this one.
    file.endGroup();
    return any;
}

} // namespace

CXTPResourceImages& CXTPResourceImages::instance()
{
    static CXTPResourceImages s_images; // the process's one theme state, owned here
    return s_images;
}

bool CXTPResourceImages::SetHandle(const CString& iniName)
{
    if (!qApp || iniName.IsEmpty() || iniName.Find('/') >= 0)
        return false;
    const QString path = QStringLiteral(":/kit/themes/") + toQString(iniName.view());
    if (!QFile::exists(path))
        return false;
    QSettings file(path, QSettings::IniFormat);
    QPalette palette;
    if (!s_readGroup(file, "Palette", QPalette::All, palette))
        return false;
    // Must follow the main section, which also fills the disabled group and would overwrite these
    // colours. The section is optional, so its result is ignored.
    s_readGroup(file, "Disabled", QPalette::Disabled, palette);
    const QString style = file.value(QStringLiteral("Theme/Style"), QStringLiteral("Fusion")).toString();
    // An unknown style name gives null; the current style then stays and the palette is still
    // applied.
    if (QStyle* made = QStyleFactory::create(style))
        QApplication::setStyle(made); // the application owns the style
    QApplication::setPalette(palette);
    m_iniName = iniName;
    m_themeName = CString(fromQString(file.value(QStringLiteral("Theme/Name")).toString()));
    return true;
}
