// TrelliqGeometry: the address bar's measurements as pure functions: which
// path segments the breadcrumb shows in a given width, what lies under a point,
// and how tall a chevron gallery may drop. Widgets call these; nothing here draws.
#pragma once

#include <vector>

// Pixel constants the breadcrumb's layout and painting share.
inline constexpr int kBreadcrumbLeft = 3;          // x of the first segment, no hidden ones
inline constexpr int kBreadcrumbFrontChevronEnd = 16; // start x when leading segments are hidden
inline constexpr int kBreadcrumbChevronWidth = 12;
inline constexpr int kBreadcrumbRightReserve = 18;
inline constexpr int kGalleryItemHeight = 20;
inline constexpr int kGalleryWidth = 260;

struct CBreadcrumbLayout {
    int hiddenCount = 0;                       // leading segments not shown
    int startX = kBreadcrumbLeft;              // x of the first shown segment
    int segmentAreaRight = kBreadcrumbLeft;    // the segment area runs from kBreadcrumbLeft to here
    bool hasHidden() const { return hiddenCount > 0; }
};

// Which trailing segments fit in clientWidth. widths are the segments' text
// widths in path order; without the last chevron the last segment needs no
// chevron room but must fit whole, else every segment is hidden.
CBreadcrumbLayout layoutBreadcrumb(const std::vector<int>& widths, int clientWidth, bool hasLastChevron);

// What lies at x among the visible segments drawn from startX: 2i for segment
// i, 2i + 1 for the chevron after it, -1 for nothing. *itemEnd receives the end
// of the hit item measured from startX (-1 for nothing).
int hitTestBreadcrumb(const std::vector<int>& visibleWidths, int startX, int x, int* itemEnd);

// The x (from startX) where item `item` of a hit test ends; -1 for none.
int breadcrumbItemEnd(const std::vector<int>& visibleWidths, int item);

struct CGalleryPopupSize {
    int width = kGalleryWidth;
    int height = 0;
    bool hasScrollBar = false;
};

// The gallery of itemCount rows dropped at screen y popupY above a work area
// ending at workAreaBottom: all rows when they fit, else whole rows of the room
// left (20 pixels kept below) with a scroll bar.
CGalleryPopupSize galleryPopupSize(int itemCount, int popupY, int workAreaBottom);
