// CDImage: see CDImage.h.
#include "CDImage.h"

#include "SimpleControlSupport.h"

#include <IconHandle.h>
#include <gdi/CDC.h>
#include <shell/FileInfo.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kPutSize = 16;          // the size put Src gives a source no bitmap could be made of
constexpr int kAssociatedIconSize = 32; // the shell's large icons
constexpr int kMostIconImages = 64;   // images read from one icon file at most

// Folds only the letters A to Z, independent of locale, and wants the whole text to match:
// "Shield" and "SHIELD" do, "shield.png" does not. The length check also keeps the index below
// inside both strings.
bool s_isShieldWord(const std::u16string_view text)
{
    static constexpr std::u16string_view kShield = u"shield";
    if (text.size() != kShield.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != kShield[i])
            return false;
    }
    return true;
}

// Create falls back to 16 for any other size, while put_ShieldSize keeps the size it had.
bool s_validShieldSize(int size) { return size == 16 || size == 24 || size == 32 || size == 48; }

// The extension of the path's last component is ".ico" in any case.
bool s_isIconFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/pics.ico/logo" has its dot at 5 and its
    // slash at 9, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return CString(path.substr(dot).c_str()).CompareNoCase(".ico") == 0;
}

// An icon handle's icon, the handle destroyed.
QIcon s_takeIcon(HICON handle)
{
    if (!handle)
        return QIcon();
    QIcon icon = KvIconOf(handle);
    // The QIcon made above is what callers keep, so the handle can go here; each handle from
    // SHGetFileInfoA passes through this function once.
    DestroyIcon(handle);
    return icon;
}

// The icon the desktop gives the path: the file's own type for an existing
// file, else the type its name says; the warning icon for an empty path.
QIcon s_associatedIcon(const std::string& path)
{
    if (path.empty())
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    SHFILEINFOA info{};
    // An existing file is asked about directly. If that gives no usable icon, the lookup by name
    // below is still tried before the warning icon.
    if (QFileInfo(toQString(path)).isFile() && SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_ICON)) {
        if (QIcon icon = s_takeIcon(info.hIcon); !icon.isNull())
            return icon;
    }
    // Cleared so that the handle from the first lookup, already destroyed by s_takeIcon, cannot be
    // taken a second time.
    info = SHFILEINFOA{};
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the given attributes and does
    // not need the file to exist.
    if (SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES))
        if (QIcon icon = s_takeIcon(info.hIcon); !icon.isNull())
            return icon;
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

// The icon at exactly size (scaled when it has no image of that size).
QPixmap s_iconAt(const QIcon& icon, QSize size)
{
    // The ratio of 1.0 keeps the pixmap's pixels equal to the size asked for on a scaled screen.
    // QIcon may return a smaller image than requested but does not enlarge one, hence the scaling
    // below.
    QPixmap pixmap = icon.pixmap(size, 1.0);
    if (!pixmap.isNull() && pixmap.size() != size)
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

// Every image of an icon file as one icon at wanted (the first image's own
// size when wanted is empty); a null pixmap when the file holds none.
QPixmap s_readIconFile(const std::string& path, QSize wanted)
{
    QImageReader reader(toQString(path), "ico");
    QIcon icon;
    QSize first;
    for (int i = 0; i < kMostIconImages; ++i) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        if (!first.isValid())
            first = image.size();
        // All the images go into one QIcon, which then picks the best match for the wanted size;
        // scaling is needed only if none fits exactly.
        icon.addPixmap(QPixmap::fromImage(image));
        if (!reader.jumpToNextImage())
            break;
    }
    if (icon.isNull())
        return QPixmap();
    return s_iconAt(icon, wanted.isEmpty() ? first : wanted);
}

} // namespace

CDImage::CDImage() = default;

CDImage::~CDImage() = default;

// A null pixmap stands for both a size that is not allowed and an image that cannot be loaded;
// _paint and the size getters test for it.
QPixmap CDImage::shieldPixmap(int size)
{
    if (!s_validShieldSize(size))
        return QPixmap();
    const QImage shield(QStringLiteral(":/fennicksimple/shield.png"));
    if (shield.isNull())
        return QPixmap();
    return QPixmap::fromImage(
        shield.size() == QSize(size, size)
            ? shield
            : shield.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Makes no window: the object holds pictures and draws them on request, so the parent is not used.
HRESULT CDImage::Create(IDispatch* descriptor, IDControl*, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element) {
            if (!ReadDescriptor(element))
                return S_FALSE;
            GetStringAttribute(element, "Src", m_sourceText, "", true);
            GetBoolAttribute(element, "UseAssocIcon", m_useAssocIcon, false);
            int size = 16;
            GetIntAttribute(element, "ShieldSize", size, 16);
            m_shieldSize = s_validShieldSize(size) ? size : 16;
            GetBoolAttribute(element, "Shield", m_shield, false);
        }
        // The word "shield" as source replaces the picture, and no path is loaded. The Shield
        // attribute is different: it lays a shield over a picture that is loaded as usual.
        if (s_isShieldWord(KvBstrView(m_sourceText)))
            m_shieldSource = true;
        else
            _loadPicture(Load::AtCreate);
        if (m_shieldSource || m_shield)
            _loadShield();
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

// Resolves the source text to a path, drops the old picture and loads a new one in one of three
// ways: the desktop's icon for the path, an ordinary image, or an icon file. The caller must have
// set m_sourceText and m_useAssocIcon before.
void CDImage::_loadPicture(Load when)
{
    std::string path = KvBstrToUtf8(m_sourceText);
    if (const std::optional<std::string> resolved = KvSimple::resolveResourcePath(m_engine, path)) {
        QFile file(toQString(*resolved));
        // Create takes the resolved path as it is; a later put takes it only if the file can be
        // opened, and otherwise goes on with the text as given.
        if (when == Load::AtCreate || file.open(QIODevice::ReadOnly))
            path = *resolved;
    }
    // Attach takes over the new string without copying it, so it must not be freed here.
    m_src.Attach(KvBstrFromUtf8(path));
    m_icon = QIcon();
    m_bitmap.reset();
    if (m_useAssocIcon) {
        const QPixmap pixmap =
            s_iconAt(s_associatedIcon(path), QSize(kAssociatedIconSize, kAssociatedIconSize));
        if (!pixmap.isNull()) {
            m_icon = QIcon(pixmap);
            m_bitmap = pixmap.toImage();
        }
    } else if (!s_isIconFile(path)) {
        QImageReader reader(toQString(path));
        // This sets m_bitmap even when reading fails, which keeps "tried and found no picture"
        // apart from "no bitmap": the first gives a size of 0 x 0 and E_FAIL from get_Icon, the
        // second keeps a fallback size and gives S_OK with a zero handle.
        m_bitmap = reader.read(); // a null image when the file holds no picture
    } else {
        // Create aims at the size declared for the control, a later put at the current image size,
        // so a new icon file fills the space of the one before.
        const QSize wanted = when == Load::AtCreate ? QSize(std::max(m_width, 0), std::max(m_height, 0))
                                                    : QSize(std::max(m_imageWidth, 0), std::max(m_imageHeight, 0));
        // Both sides must be positive to count: 48 x 0 is passed on as empty, and the icon file's
        // first image sets the size.
        const QPixmap pixmap = s_readIconFile(path, wanted.width() > 0 && wanted.height() > 0 ? wanted : QSize());
        if (!pixmap.isNull()) {
            m_icon = QIcon(pixmap);
            m_bitmap = pixmap.toImage();
        }
    }
    if (m_bitmap) {
        m_imageWidth = m_bitmap->width(); // 0 x 0 without a picture
        m_imageHeight = m_bitmap->height();
    } else if (when == Load::AtCreate) {
        m_imageWidth = std::max(m_width, 0);
        m_imageHeight = std::max(m_height, 0);
    } else {
        // Reached when a put names an icon file without a readable image: the size becomes 16 x 16
        // and nothing is left to draw.
        m_imageWidth = m_imageHeight = kPutSize;
    }
}

void CDImage::_loadShield() { m_shieldIcon = shieldPixmap(m_shieldSize); }

// With a rectangle the picture is stretched to fill it; without one it is drawn at x, y in its own
// size. The shield comes last, so that it lies on top of the picture.
void CDImage::_paint(QPainter& painter, const QRect* scaled, int x, int y)
{
    const QPoint origin = scaled ? scaled->topLeft() : QPoint(x, y);
    const bool picture = m_bitmap && !m_bitmap->isNull();
    if (!m_shieldSource) {
        if (scaled) {
            if (picture)
                painter.drawImage(*scaled, *m_bitmap);
        } else if (!m_icon.isNull()) {
            // An icon follows m_imageWidth and m_imageHeight, so sizes put by a script show here;
            // a plain picture below is drawn at its bitmap's size regardless of them.
            const QSize size(m_imageWidth, m_imageHeight);
            painter.drawPixmap(QRect(origin, size), s_iconAt(m_icon, size));
        } else if (picture) {
            painter.drawImage(origin, *m_bitmap);
        }
    }
    if (m_shieldIcon.isNull())
        return;
    // A shield that is itself the source keeps its own size at the top left corner, even when a
    // rectangle is given.
    if (m_shieldSource) {
        painter.drawPixmap(origin, m_shieldIcon);
    } else if (m_shield && m_bitmap) {
        // the lower left corner of the picture, never above its top
        const int height = scaled ? scaled->height() : m_bitmap->height();
        // For a picture 48 high and a shield of 16 the offset is 48 - 16 - 1 = 31, which leaves
        // one row free below the shield. For a height of 10 the sum is -7 and the shield starts at
        // the top.
        painter.drawPixmap(origin + QPoint(0, std::max(0, height - m_shieldSize - 1)), m_shieldIcon);
    }
}

void CDImage::_fireChangeSource()
{
    const CComPtr<IDImage> self(this); // a sink may drop its hold on this image
    FireEvent(DIID__IImageEvents, kImageOnChangeSource);
}

HRESULT CDImage::DrawImageEx(LONG_PTR dc, LONG x, LONG y, LONG sx, LONG sy) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // A handle that does not resolve to a device context is ignored, and the call still
        // returns S_OK.
        if (CDC* target = CHandleTable::instance().resolve<CDC>(std::uint32_t(dc))) {
            // Negative extents become 0, so the picture is never mirrored.
            const QRect rect(int(x), int(y), int(std::max<LONG>(sx, 0)), int(std::max<LONG>(sy, 0)));
            _paint(target->painter(), &rect, 0, 0);
        }
        return S_OK;
    });
}

// Draws nothing itself and ignores the position: it asks the canvas to repaint. Qt does that later
// from its event loop and merges repeated requests, so the setters can call this freely.
HRESULT CDImage::DrawImage(LONG, LONG) noexcept
{
    if (QWidget* canvas = CHandleTable::instance().window(m_canvas))
        canvas->update();
    return S_OK;
}

HRESULT CDImage::DrawEx(LONG_PTR dc, LONG x, LONG y) noexcept
{
    return KvComCall([&]() -> HRESULT {
        if (CDC* target = CHandleTable::instance().resolve<CDC>(std::uint32_t(dc)))
            _paint(target->painter(), nullptr, int(x), int(y));
        return S_OK;
    });
}

HRESULT CDImage::get_ImageWidth(LONG* out) noexcept
{
    // The shield's size counts only while it is the source and has loaded; the stored picture size
    // is left alone and shows again otherwise.
    return s_value(out, LONG(m_shieldSource && !m_shieldIcon.isNull() ? m_shieldSize : m_imageWidth));
}

HRESULT CDImage::put_ImageWidth(LONG value) noexcept
{
    // Stored without a check or a repaint. It takes effect when an icon is next drawn unscaled, or
    // as the wanted size when put_Src reads an icon file.
    m_imageWidth = int(value);
    return S_OK;
}

HRESULT CDImage::get_ImageHeight(LONG* out) noexcept
{
    return s_value(out, LONG(m_shieldSource && !m_shieldIcon.isNull() ? m_shieldSize : m_imageHeight));
}

HRESULT CDImage::put_ImageHeight(LONG value) noexcept
{
    m_imageHeight = int(value);
    return S_OK;
}

// Creates a handle on each call, from the icon if there is one and else from the bitmap. No bitmap
// at all is not an error and gives 0 with S_OK; a bitmap without a picture gives E_FAIL.
HRESULT CDImage::get_Icon(LONG_PTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = 0;
    return KvComCall([&]() -> HRESULT {
        if (!m_icon.isNull()) {
            *out = LONG_PTR(KvCreateIcon(m_icon));
            return S_OK;
        }
        if (!m_bitmap)
            return S_OK;
        if (m_bitmap->isNull())
            return E_FAIL;
        *out = LONG_PTR(KvCreateIcon(QIcon(QPixmap::fromImage(*m_bitmap))));
        return *out ? S_OK : E_FAIL;
    });
}

HRESULT CDImage::get_Src(BSTR* out) noexcept { return s_copy(m_src, out); }

HRESULT CDImage::put_Src(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Cleared before the branch, because the shield path does not call _loadPicture and would
        // otherwise keep the previous picture.
        m_icon = QIcon();
        m_bitmap.reset();
        if (s_isShieldWord(KvBstrView(value))) {
            m_shieldSource = true;
            // A shield loaded earlier is used again; put_ShieldSize reloads it on a change of
            // size, so it is already at the current one.
            if (m_shieldIcon.isNull())
                _loadShield();
        } else {
            m_shieldSource = false;
            // _loadPicture reads its path from m_sourceText, so the new text must be stored first.
            // Afterwards the field takes the path that was really used, the one get_Src reports.
            m_sourceText = CComBSTR(KvBstrView(value));
            _loadPicture(Load::AtPut);
            m_sourceText = m_src;
        }
        DrawImage(0, 0);
        // Fired last, when all fields describe the new source, so a sink may read the image or put
        // another source from within the event.
        _fireChangeSource();
        return S_OK;
    });
}

HRESULT CDImage::SetCanvas(LONG_PTR window) noexcept
{
    // Kept as a number and looked up at each DrawImage, so no window pointer is held between
    // calls.
    m_canvas = std::uint32_t(window);
    return S_OK;
}

HRESULT CDImage::get_UseAssocIcon(VARIANT_BOOL* out) noexcept { return s_bool(out, m_useAssocIcon); }

HRESULT CDImage::put_UseAssocIcon(VARIANT_BOOL value) noexcept
{
    // Does not reload the picture: the new value counts from the next put_Src with a path, so a
    // script has to set it before Src.
    m_useAssocIcon = value == VARIANT_TRUE;
    return S_OK;
}

HRESULT CDImage::get_ShieldSize(LONG* out) noexcept { return s_value(out, LONG(m_shieldSize)); }

HRESULT CDImage::put_ShieldSize(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // A size that is not allowed is ignored with S_OK, and neither a repaint nor an event
        // follows.
        if (!s_validShieldSize(int(value)))
            return S_OK;
        m_shieldSize = int(value);
        // The pixmap was made for the old size and has to be made anew. This happens even while no
        // shield is shown, as _paint decides whether to draw it.
        _loadShield();
        DrawImage(0, 0);
        _fireChangeSource();
        return S_OK;
    });
}

HRESULT CDImage::get_Shield(VARIANT_BOOL* out) noexcept { return s_bool(out, m_shield); }

HRESULT CDImage::put_Shield(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        // Loads only on the change from off to on. Turning the shield off keeps the pixmap, which
        // may still be needed as the source.
        if (!m_shield && value == VARIANT_TRUE)
            _loadShield();
        m_shield = value == VARIANT_TRUE;
        DrawImage(0, 0);
        return S_OK;
    });
}

HRESULT CDImage::CleanUp() noexcept
{
    // With the icon, shield and bitmap gone, later draw calls paint nothing; the sizes and the
    // source path keep their last values.
    m_icon = QIcon();
    m_shieldIcon = QPixmap();
    m_bitmap.reset();
    return IDControlImpl::CleanUp();
}
