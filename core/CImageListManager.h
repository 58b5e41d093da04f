// CImageList, CImageListManager: a strip of equally sized images cut from a bitmap
// resource, and the owner-or-borrower of one; plus Basalon's bitmap resources
// (looked up by id). User-interface thread only (they hold pixmaps).
//
// Choices made for this system: bitmaps are QImages registered by id (Basalon's own
// are drawn at load time, tests may register more); the mask colour of a strip
// (black) becomes transparent when the strip is added; an image list draws with
// QPainter at its image size.
#pragma once

#include <KvExport.h>

#include <QImage>
#include <QPixmap>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPoint;

// Bitmap resources of Basalon.
inline constexpr unsigned kIdbCloseButton = 1005; // close button strip: normal, hovered

// The bitmap of that id, or nullopt.
KV_EXPORT std::optional<QImage> loadBitmapResource(unsigned id);
// Adds or replaces a bitmap resource (tests; hosts that carry their own).
KV_EXPORT void registerBitmapResource(unsigned id, const QImage& image);

class KV_EXPORT CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete; // owned by one manager or button
    CImageList& operator=(const CImageList&) = delete;

    // Image size and initial capacity; growth is implicit.
    bool Create(int cx, int cy, int initial, int grow);
    // Cuts the bitmap into images of the list's size, left to right; pixels of the
    // mask colour (0x00BBGGRR) become transparent. The number of images added.
    int Add(const QImage& bitmap, unsigned maskColor);
    int GetImageCount() const { return int(m_images.size()); }
    QSize imageSize() const { return m_size; }
    bool isCreated() const { return m_isCreated; }
    const QPixmap* image(int index) const;
    void Draw(QPainter& painter, int index, const QPoint& point) const;
    // Drops the images and the size: the list must be created again.
    void DeleteImageList();
    void removeAll() { m_images.clear(); }

private:
    QSize m_size;
    bool m_isCreated = false;
    std::vector<QPixmap> m_images;
};

class KV_EXPORT CImageListManager {
public:
    CImageListManager() = default;
    virtual ~CImageListManager();
    CImageListManager(const CImageListManager&) = delete; // may own its list
    CImageListManager& operator=(const CImageListManager&) = delete;

    // Borrows the list (not owned).
    virtual void attach(CImageList* list);
    // Width below 1: one image as wide as the bitmap. False when there is no such bitmap.
    virtual bool createFromBitmap(unsigned bitmapId, int imageWidth);
    virtual bool create(int cx, int cy);
    virtual bool loadStrip(unsigned bitmapId, int imageCount);
    virtual bool addBitmap(unsigned bitmapId);
    virtual CImageList* getImageList();
    virtual void deleteImageList();
    virtual void createList();
    virtual void release();

private:
    void _ensureList();

    std::unique_ptr<CImageList> m_ownedList; // the list this object created
    CImageList* m_list = nullptr;            // the held list: m_ownedList's or a borrowed one
};
