#include "CXTPPaintManager.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <memory>

namespace {

std::unique_ptr<CXTPPaintManager>& s_manager()
{
    static std::unique_ptr<CXTPPaintManager> s_instance; // the process's paint manager, owned here
    return s_instance;
}

QPalette s_palette()
{
    return qApp ? QApplication::palette() : QPalette();
}

// percent of colour over base
QColor s_mix(const QColor& colour, const QColor& base, int percent)
{
    const auto part = [percent](int a, int b) { return (a * percent + b * (100 - percent)) / 100; };
    return QColor(part(colour.red(), base.red()), part(colour.green(), base.green()), part(colour.blue(), base.blue()));
}

} // namespace

CXTPPaintManager& CXTPPaintManager::instance()
{
    std::unique_ptr<CXTPPaintManager>& manager = s_manager();
    if (!manager)
        manager.reset(new CXTPPaintManager); // private constructor: make_unique cannot reach it
    return *manager;
}

bool CXTPPaintManager::Exists()
{
    return s_manager() != nullptr;
}

void CXTPPaintManager::Release()
{
    s_manager().reset();
}

QFont CXTPPaintManager::GetRegularFont() const
{
    return qApp ? QApplication::font() : QFont();
}

QFont CXTPPaintManager::GetIconFont() const
{
    // the icon-title font of the desktop: its general font here
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QColor CXTPPaintManager::GetXtremeColor(UINT index) const
{
    const QPalette p = s_palette();
    switch (index) {
    case 0: // scroll bar
    case 15: // button face
    case 4: // menu
    case 30: // menu bar
        return p.color(QPalette::Button);
    case 1: // desktop
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 2: // active caption
    case 13: // highlight
    case 26: // hot-tracked item
    case 27: // active caption gradient
    case 29: // menu highlight
        return p.color(QPalette::Highlight);
    case 3: // inactive caption
    case 28:
        return p.color(QPalette::Inactive, QPalette::Highlight);
    case 5: // window
        return p.color(QPalette::Base);
    case 6: // window frame
    case 10: // active border
    case 11: // inactive border
    case 21: // 3-D dark shadow
        return p.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
    case 18: // button text
        return p.color(QPalette::Text);
    case 9: // caption text
    case 14: // highlighted text
        return p.color(QPalette::HighlightedText);
    case 16: // button shadow
        return p.color(QPalette::Mid);
    case 17: // gray text
    case 19: // inactive caption text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 20: // button highlight
    case 22: // 3-D light
        return p.color(QPalette::Light);
    case 23: // tooltip text
        return p.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return p.color(QPalette::ToolTipBase);
    default:
        // the kit's own shades (toolbar faces, borders, selections): our table
        if (index == 32 || index == 52)
            return p.color(QPalette::Mid); // borders of bars and panes
        if (index == 31)
            return p.color(QPalette::Window);
        // the selection shades of drawn lists: a hot checked tile, a checked
        // tile (the highlight over the window colour), and their text
        if (index == 33)
            return s_mix(p.color(QPalette::Highlight), p.color(QPalette::Base), 55);
        if (index == 36)
            return s_mix(p.color(QPalette::Highlight), p.color(QPalette::Base), 30);
        if (index == 45)
            return p.color(QPalette::Text);
        return p.color(QPalette::Midlight);
    }
}

COLORREF CXTPPaintManager::GetXtremeColorRef(UINT index) const
{
    const QColor color = GetXtremeColor(index);
    return COLORREF(color.red()) | (COLORREF(color.green()) << 8) | (COLORREF(color.blue()) << 16);
}
