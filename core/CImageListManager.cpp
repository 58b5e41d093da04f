// CImageList, CImageListManager and Basalon's bitmap resources.
#include "CImageListManager.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <map>
#include <mutex>

namespace {

// The close button's strip: a cross on the normal face, a cross on a red face
// when hovered. Black is the strip's mask colour, so the faces avoid pure black.
QImage drawCloseStrip()
{
    // Each cell is 16 pixels square. The face of cell i starts at 16 * i + 1 and is 14 wide, so
    // the two faces cover columns 1 to 14 and 17 to 30. A one-pixel black frame stays around each,
    // which becomes transparent once the strip is added with black as its mask.
    constexpr int kSide = 16;
    QImage strip(2 * kSide, kSide, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 2; ++i) {
        const QRect face(i * kSide + 1, 1, kSide - 2, kSide - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == 0 ? QColor(0xE0, 0xE0, 0xE0) : QColor(0xD0, 0x30, 0x30));
        painter.drawRoundedRect(face, 3, 3);
        painter.setPen(QPen(i == 0 ? QColor(0x40, 0x40, 0x40) : QColor(0xFF, 0xFF, 0xFF), 2));
        const QRect cross = face.adjusted(4, 4, -4, -4);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
    return strip;
}

// Owner: Basalon; filled with its own bitmaps on first use.
struct CBitmapTable {
    std::mutex m_mutex;
    std::map<unsigned, QImage> m_bitmaps;
    bool m_hasOwn = false;
};

CBitmapTable& bitmapTable()
{
    // Built on the first call, and C++ makes that construction thread-safe, so the mutex inside
    // exists before it is first locked.
    static CBitmapTable s_table;
    return s_table;
}

QColor colorOfColorref(unsigned color)
{
    // The lowest byte is red: 0x000000FF gives (255, 0, 0) and 0x00FF0000 gives (0, 0, 255).
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

std::optional<QImage> loadBitmapResource(unsigned id)
{
    CBitmapTable& table = bitmapTable();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    if (!table.m_hasOwn) {
        table.m_hasOwn = true;
        table.m_bitmaps.emplace(kIdbCloseButton, drawCloseStrip());
    }
    const auto it = table.m_bitmaps.find(id);
    if (it == table.m_bitmaps.end())
        return std::nullopt;
    // A QImage copy shares its pixels and detaches on write, so the caller's image stays valid
    // after the lock is gone and does not change when the id is registered again.
    return it->second;
}

void registerBitmapResource(unsigned id, const QImage& image)
{
    loadBitmapResource(0); // own bitmaps first, so a registered one replaces them
    // The call above has already given up the lock. It must stay ahead of the guard below, since
    // std::mutex cannot be locked twice by one thread.
    CBitmapTable& table = bitmapTable();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    table.m_bitmaps[id] = image;
}

// ---------------------------------------------------------------- CImageList

bool CImageList::Create(int cx, int cy, int initial, int /*grow*/)
{
    // A refused size leaves the present images and size as they were.
    if (cx < 1 || cy < 1)
        return false;
    m_size = QSize(cx, cy);
    m_isCreated = true;
    m_images.clear();
    // This reserves room only; the image count stays 0 until Add.
    m_images.reserve(std::size_t(initial > 0 ? initial : 1));
    return true;
}

int CImageList::Add(const QImage& bitmap, unsigned maskColor)
{
    // The created flag also guarantees a width of at least 1, without which the cutting loop below
    // would not move forward.
    if (!m_isCreated || bitmap.isNull())
        return 0;
    // The conversion provides an alpha channel and 32-bit pixels that can be edited in place; the
    // caller's bitmap is not altered.
    QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = colorOfColorref(maskColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    int added = 0;
    // Only whole images are cut: a 50-pixel strip with 16-pixel images yields those at 0, 16 and
    // 32, and the last two columns are dropped.
    for (int x = 0; x + m_size.width() <= argb.width(); x += m_size.width()) {
        m_images.push_back(QPixmap::fromImage(argb.copy(x, 0, m_size.width(), m_size.height())));
        ++added;
    }
    return added;
}

// The pointer leads into the vector, so use it at once: a later Add, Create or DeleteImageList can
// invalidate it.
const QPixmap* CImageList::image(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return &m_images[std::size_t(index)];
}

void CImageList::Draw(QPainter& painter, int index, const QPoint& point) const
{
    if (const QPixmap* pixmap = image(index))
        painter.drawPixmap(point, *pixmap);
}

void CImageList::DeleteImageList()
{
    m_images.clear();
    m_size = QSize();
    m_isCreated = false;
}

// ---------------------------------------------------------------- CImageListManager

CImageListManager::~CImageListManager()
{
    release();
}

void CImageListManager::attach(CImageList* list)
{
    // An owned list is deleted before the new one is borrowed. The caller keeps ownership of the
    // borrowed list and must keep it alive while it is held here.
    release();
    m_list = list;
}

void CImageListManager::_ensureList()
{
    if (!m_list)
        createList();
}

bool CImageListManager::createFromBitmap(unsigned bitmapId, int imageWidth)
{
    _ensureList();
    const std::optional<QImage> bitmap = loadBitmapResource(bitmapId);
    if (!bitmap || bitmap->isNull())
        return false;
    // A 32-pixel bitmap with width 16 gives two images; with width 0 it gives one image of 32.
    const int width = imageWidth < 1 ? bitmap->width() : imageWidth;
    const int count = imageWidth < 1 ? 1 : bitmap->width() / width;
    if (!m_list->Create(width, bitmap->height(), count, 1))
        return false;
    m_list->Add(*bitmap, 0);
    return true;
}

bool CImageListManager::create(int cx, int cy)
{
    _ensureList();
    return m_list->Create(cx, cy, 1, 1);
}

bool CImageListManager::loadStrip(unsigned bitmapId, int imageCount)
{
    _ensureList();
    const std::optional<QImage> bitmap = loadBitmapResource(bitmapId);
    if (!bitmap || imageCount < 1)
        return false;
    return createFromBitmap(bitmapId, bitmap->width() / imageCount);
}

bool CImageListManager::addBitmap(unsigned bitmapId)
{
    // Unlike the loading methods this makes no list: without one, or with one that has no image
    // size yet, the result is false.
    const std::optional<QImage> bitmap = loadBitmapResource(bitmapId);
    if (!m_list || !bitmap)
        return false;
    return m_list->Add(*bitmap, 0) > 0;
}

CImageList* CImageListManager::getImageList()
{
    return m_list;
}

void CImageListManager::deleteImageList()
{
    if (m_list)
        m_list->DeleteImageList();
}

void CImageListManager::createList()
{
    release();
    m_ownedList = std::make_unique<CImageList>();
    m_list = m_ownedList.get();
}

void CImageListManager::release()
{
    m_ownedList.reset();
    m_list = nullptr;
}
