// TrelliqGeometry: breadcrumb layout and hit tests, gallery height.
#include "TrelliqGeometry.h"

// Works out in pixels, without touching a window, which breadcrumb segments stay visible, what a
// point hits and how tall a gallery may be. No state is kept, so the caller carries startX and the
// widths left after hiddenCount from the layout to the hit test. Hit test and item end use the
// same item numbers and chevron width, and so agree on where an item ends.
CBreadcrumbLayout layoutBreadcrumb(const std::vector<int>& widths, int clientWidth, bool hasLastChevron)
{
    CBreadcrumbLayout layout;
    const int count = static_cast<int>(widths.size());
    int room = clientWidth - kBreadcrumbRightReserve;
    int considered = count;
    if (!hasLastChevron && count > 0) {
        if (room < widths.back()) {
            layout.hiddenCount = count;
            considered = 0;
        } else {
            room -= widths.back();
            considered = count - 1;
        }
    }
    // Runs from the last segment backwards, so leading segments are dropped first. Widths 40, 50,
    // 60 with a last chevron in a client width of 150 give room 132: 60 + 12 leaves 60, 50 + 12
    // does not fit, so two are hidden and the area ends at 16 + 72 = 88.
    for (int i = considered - 1; i >= 0; --i) {
        const int need = widths[static_cast<std::size_t>(i)] + kBreadcrumbChevronWidth;
        if (need > room) {
            layout.hiddenCount = i + 1;
            break;
        }
        room -= need;
    }
    layout.startX = layout.hiddenCount > 0 ? kBreadcrumbFrontChevronEnd : kBreadcrumbLeft;
    layout.segmentAreaRight = layout.startX + (clientWidth - kBreadcrumbRightReserve - room);
    return layout;
}

int hitTestBreadcrumb(const std::vector<int>& visibleWidths, int startX, int x, int* itemEnd)
{
    if (itemEnd)
        *itemEnd = -1;
    const int d = x - startX;
    if (d < 0)
        return -1;
    int end = 0;
    for (std::size_t i = 0; i < visibleWidths.size(); ++i) {
        end += visibleWidths[i];
        // The boundary pixel belongs to the item on its left: with a first width of 40, d = 40 is
        // still segment 0 and d = 41 is its chevron.
        if (d <= end) {
            if (itemEnd)
                *itemEnd = end;
            return static_cast<int>(2 * i);
        }
        end += kBreadcrumbChevronWidth;
        if (d <= end) {
            if (itemEnd)
                *itemEnd = end;
            return static_cast<int>(2 * i + 1);
        }
    }
    return -1;
}

int breadcrumbItemEnd(const std::vector<int>& visibleWidths, int item)
{
    if (item < 0 || static_cast<std::size_t>(item / 2) >= visibleWidths.size())
        return -1;
    int end = 0;
    for (int i = 0; i <= item / 2; ++i)
        end += visibleWidths[static_cast<std::size_t>(i)] + kBreadcrumbChevronWidth;
    // Widths 40 and 50 sum to 114 with both chevrons: item 3 ends there, item 2 at 102.
    return item % 2 == 1 ? end : end - kBreadcrumbChevronWidth;
}

CGalleryPopupSize galleryPopupSize(int itemCount, int popupY, int workAreaBottom)
{
    CGalleryPopupSize size;
    const int needed = itemCount * kGalleryItemHeight;
    const int room = workAreaBottom - popupY - kGalleryItemHeight;
    if (room > 0 && needed >= room) {
        // The division rounds down to whole rows: a room of 150 gives a height of 140.
        size.height = room / kGalleryItemHeight * kGalleryItemHeight;
        size.hasScrollBar = true;
    } else {
        size.height = needed;
    }
    return size;
}
