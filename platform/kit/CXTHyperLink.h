// CXTHyperLink: the kit's hyperlink static: an underlined text in the link
// colours (normal, visited, hot while the mouse is over it) with a hand
// cursor, a target text, and a request to open the target on a click, on
// BM_CLICK (Click) and on the Space key's release. User-interface thread.
//
// Choices for this system:
// - The kit opens nothing itself: GotoURL is the request, and its owner
//   decides what opening means (the dialog link hands it to its script).
// - Colours stay COLORREF values; they become QColor only when painting.
#pragma once

#include <CString.h>
#include <ColorHLS.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <QColor>
#include <QLabel>

// "No colour" (a background the kit link does not paint).
inline constexpr COLORREF CLR_NONE_KIT = 0xFFFFFFFFu;

class KV_EXPORT CXTHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CXTHyperLink(QWidget* parent = nullptr);

    bool Create(const CString& text, const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_id; }

    void SetURL(const CString& url) { m_url = url; }
    CString GetURL() const { return m_url; }
    void SetColors(COLORREF link, COLORREF visited, COLORREF hover);
    COLORREF GetLinkColor() const { return m_linkColor; }
    COLORREF GetVisitedColor() const { return m_visitedColor; }
    COLORREF GetHoverColor() const { return m_hoverColor; }
    void SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return m_backColor; }
    bool IsVisited() const { return m_visited; }
    void SetVisited(bool visited);
    bool IsHot() const { return m_hot; }
    // A text link (the kit also knows image links; ours are all text).
    bool IsTextLink() const { return true; }

    // BM_CLICK: asks for the target to be opened.
    void Click();

protected:
    // The request to open the target; true when it was done (the link then counts as visited).
    virtual bool GotoURL();
    // The colour the text shows now: hot, visited or normal by the link's state.
    virtual COLORREF TextColor() const;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _open();

    CString m_url;
    COLORREF m_linkColor = 0xCC0000;   // blue
    COLORREF m_visitedColor = 0x800080; // purple
    COLORREF m_hoverColor = 0x0000FF;  // red
    COLORREF m_backColor = CLR_NONE_KIT;
    UINT m_id = 0;
    bool m_visited = false;
    bool m_hot = false;
};
