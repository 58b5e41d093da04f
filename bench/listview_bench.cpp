// The dialog list view's window over 100,000 items: the time to open it
// (append the entries, lay out, first paint), to page through it to the end,
// and to jump to the end and back, in the icon and the report layout.
// Prints one "name value" pair per line. Runs offscreen.
#include <framework/controls/DHListView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace {

constexpr int kItems = 100'000;

// Tiles as the list view's control answers them: a caption per item, no image.
class CBenchTiles : public IListViewTiles {
public:
    CListViewTile TileAt(int row) const override
    {
        CListViewTile tile;
        tile.caption = QStringLiteral("Item %1").arg(row);
        tile.isChecked = row == m_checked;
        return tile;
    }
    void DrawImage(int, QPainter&, const QPoint&) const override {}
    void SetTileChecked(int row, bool checked) override { m_checked = checked ? row : -1; }
    void CheckOnly(int row) override { m_checked = row; }

private:
    int m_checked = -1;
};

double s_ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

void s_measure(bool icon)
{
    const char* layout = icon ? "icon" : "report";
    CBenchTiles tiles;
    DHListView list(tiles, nullptr);
    list.setIconLayout(icon);
    list.resize(640, 480);
    list.show();
    QElapsedTimer timer;
    timer.start();
    list.listModel()->appendRows(kItems, [] {});
    list.doItemsLayout();
    QCoreApplication::processEvents();
    list.viewport()->repaint(); // the first page
    std::printf("listview_%s_open_100k_ms %.1f\n", layout, s_ms(timer));

    QScrollBar* bar = list.verticalScrollBar();
    timer.restart();
    int pages = 0;
    for (int value = 0; value < bar->maximum() && pages < 200; value += bar->pageStep(), ++pages) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        list.viewport()->repaint();
    }
    std::printf("listview_%s_page_ms %.3f\n", layout, pages ? s_ms(timer) / pages : 0.0);

    timer.restart();
    list.scrollToBottom();
    QCoreApplication::processEvents();
    list.viewport()->repaint();
    list.scrollToTop();
    QCoreApplication::processEvents();
    list.viewport()->repaint();
    std::printf("listview_%s_end_and_back_ms %.1f\n", layout, s_ms(timer));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("listview_items %d\n", kItems);
    s_measure(true);
    s_measure(false);
    return 0;
}
