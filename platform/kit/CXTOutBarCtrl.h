// CXTOutBarCtrl: the outlook-style bar: a column of folder bars, the selected
// folder's bar and those before it at the top, the folders after it at the
// bottom, the selected folder's (empty) area between them in the bar's
// background colour. A click on a folder bar selects that folder. Folders
// carry a caption and a number of data. A QWidget that paints itself.
// User-interface thread.
#pragma once

#include <KvExport.h>
#include <ColorHLS.h>
#include <WinTypes.h>

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class KV_EXPORT CXTOutBarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CXTOutBarCtrl(QWidget* parent = nullptr);

    // The background of the folders' area (a COLORREF, 0x00BBGGRR).
    void SetBackColor(COLORREF color);
    COLORREF GetBackColor() const { return m_backColor; }
    // The kit's bar flags (recorded; the look is the same for all).
    void SetBarStyle(DWORD flags) { m_barFlags = flags; }
    DWORD GetBarStyle() const { return m_barFlags; }

    // The new folder's index (appended).
    int AddFolder(const QString& caption, std::uintptr_t data);
    void RemoveFolder(int index);
    int GetFolderCount() const { return int(m_folders.size()); }
    QString GetFolderText(int index) const;
    std::uintptr_t GetFolderData(int index) const;
    int GetSelFolder() const { return m_selected; }
    void SetSelFolder(int index);
    // The folder bar's rectangle (empty outside the folders).
    QRect GetFolderRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct CFolder {
        QString caption;
        std::uintptr_t data = 0;
    };
    int _barHeight() const;
    std::vector<CFolder> m_folders;
    COLORREF m_backColor = 0x00808080;
    DWORD m_barFlags = 0;
    int m_selected = -1;
};
