// SimpleControlSupport: see SimpleControlSupport.h.
#include "SimpleControlSupport.h"

#include <HandleTable.h>
#include <PathRules.h>
#include <TextConv.h>
#include <gdi/CDC.h>
#include <shared/IDControlImpl.h>

#include <QFileInfo>

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace KvSimple {

// Helpers that tie the controls to Qt: finding and setting up their windows, measuring their text,
// finding resource files and lending out device contexts. Sizes flow upward: measureText handles a
// single run of text, measureWindowText applies the caption rules to it, and the two sizeOption
// functions add the box of a check box or radio button. Windows and device contexts cross the COM
// interfaces as numbers, which the shared CHandleTable turns back into objects.
QWidget* parentWindowOf(IDControl* parent)
{
    if (!parent)
        return nullptr;
    LONG_PTR handle = 0;
    if (parent->get_element(&handle) != S_OK || !handle)
        return nullptr;
    return CHandleTable::instance().window(std::uint32_t(handle));
}

void applyCommonBits(QWidget* widget, int left, int top, int width, int height, bool visible, bool enabled,
                     bool takesFocus, bool tabStop)
{
    widget->setGeometry(KvWindowRect(left, top, width, height));
    widget->setEnabled(enabled);
    // Without TabStop a control that takes focus can still get it by a mouse click, but the Tab
    // key passes it by.
    widget->setFocusPolicy(takesFocus && tabStop ? Qt::StrongFocus : (takesFocus ? Qt::ClickFocus : Qt::NoFocus));
    // A widget without a parent is a window of its own, and showing it here would pop it up on the
    // desktop, so it can only be hidden.
    if (widget->parentWidget())
        widget->setVisible(visible);
    else if (!visible)
        widget->hide();
}

TextSize measureText(const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text) + metrics.averageCharWidth(), metrics.height()};
}

bool measureWindowText(TextSize& size, const QFont& font, QString text, bool perLine, int wrapWidth)
{
    if (text.isEmpty())
        text = QStringLiteral("|");
    text.remove(QLatin1Char('&'));
    if (!perLine) {
        const QFontMetrics metrics(font);
        const QRect bounds = wrapWidth < 1 ? metrics.boundingRect(QRect(0, 0, 0, 10), Qt::TextExpandTabs, text)
                                           : metrics.boundingRect(QRect(0, 0, wrapWidth, 10),
                                                                  Qt::TextWordWrap | Qt::TextExpandTabs, text);
        size = {bounds.width(), bounds.height()};
        return true;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, measureText(font, line).width);
    // the whole text as one line gives the line height
    const TextSize whole = measureText(font, text);
    if (lines.size() > 1) {
        size = {widest, whole.height * int(lines.size())};
        return true;
    }
    // The false here means "one line", not failure: size is filled in either way.
    size = whole;
    return false;
}

void refitToText(IDControl* control, bool autoWidth, bool autoHeight, IDControl* packed)
{
    // The getters are called for the recomputation they trigger; the values they return are
    // dropped.
    int ignored = 0;
    if (autoHeight)
        control->get_height(&ignored);
    if (autoWidth)
        control->get_width(&ignored);
    if ((autoHeight || autoWidth) && packed) {
        packed->Pack(VARIANT_TRUE);
        if (QWidget* window = parentWindowOf(packed))
            window->update();
    }
}

constexpr int kOptionBox = 17; // the box or circle and its gap, in pixels

void sizeOptionWidth(const QWidget* window, const QString& text, bool autoWidth, int& width)
{
    if (!window || !(autoWidth || width < 1))
        return;
    TextSize size;
    // When autoWidth is off, the stored width is below 1 here, so the wrap width is negative and
    // the text is measured unwrapped.
    measureWindowText(size, window->font(), text, autoWidth, width - kOptionBox);
    width = size.width + kOptionBox;
}

void sizeOptionHeight(const QWidget* window, const QString& text, bool autoWidth, bool autoHeight, int width,
                      int& height)
{
    if (!window || !(autoHeight || height < 1))
        return;
    TextSize size;
    // The height depends on the width, so the width must be settled first: a width of 117 wraps
    // the text at 100 pixels.
    measureWindowText(size, window->font(), text, autoWidth, width - kOptionBox);
    height = std::max(size.height, kOptionBox);
}

std::optional<std::string> resolveResourcePath(IDEngine* engine, const std::string& name)
{
    CComBSTR root;
    if (!engine || name.empty() || engine->GetRootPath(&root) != S_OK || !root)
        return std::nullopt;
    // "/a.png" and "a.png" therefore give the same path.
    const std::string path =
        PathRules::joinPath(PathRules::joinPath(KvBstrToUtf8(root), "Resources"), name.front() == '/' ? name.substr(1) : name);
    if (!QFileInfo::exists(toQString(path)))
        return std::nullopt;
    return path;
}

// The table gets the address of dc, so dc must outlive this object.
DeviceContextToken::DeviceContextToken(CDC& dc) : m_token(CHandleTable::instance().registerObject<CDC>(&dc)) {}

DeviceContextToken::~DeviceContextToken() { CHandleTable::instance().release(m_token); }

} // namespace KvSimple
