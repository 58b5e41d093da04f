// CXTOutBarCtrl: the kit's outlook-style bar: folders stacked as header
// buttons, the selected folder's area open below its header in the bar's
// background colour and the other headers at the bottom; a click on a header
// opens that folder. Folders carry a caption and a data word. User-interface thread.
#pragma once

#include <CString.h>
#include <ColorHLS.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QWidget>

#include <cstdint>
#include <vector>

class KV_EXPORT CXTOutBarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CXTOutBarCtrl(QWidget* parent = nullptr);

    // Places the bar in a parent at a rectangle; flags: the kit's bar flags (kept).
    bool Create(const QRect& rect, QWidget* parent, UINT id, DWORD flags);
    UINT GetDlgCtrlID() const { return m_id; }
    DWORD GetFlags() const { return m_flags; }

    void SetBackColor(COLORREF color);
    COLORREF GetBackColor() const { return m_backColor; }

    // A folder at the end; its position.
    int AddFolder(const CString& caption, std::uintptr_t data);
    // False outside 0 .. count - 1.
    bool RemoveFolder(int index);
    int GetFolderCount() const { return int(m_folders.size()); }
    CString GetFolderText(int index) const;
    std::uintptr_t GetFolderData(int index) const;
    // The open folder (-1 without folders).
    int GetSelFolder() const { return m_selected; }
    void SetSelFolder(int index);
    // The header rectangle of a folder.
    QRect GetFolderRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Folder {
        CString caption;
        std::uintptr_t data = 0;
    };
    int _headerHeight() const;

    std::vector<Folder> m_folders;
    COLORREF m_backColor = 0x808080;
    DWORD m_flags = 0;
    UINT m_id = 0;
    int m_selected = -1;
};
