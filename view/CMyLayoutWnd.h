// CMyLayoutWnd: the summary frame of the results view (pane 3): a layout
// window with the summary page over an embedded contents page, each a pane of
// its own. Standalone the summary shows alone; in host mode the embedded
// contents page shows too. User-interface thread only.
#pragma once

#include "CContentsSwitchWindows.h"
#include "CLayoutWnd.h"
#include "CSummarySwitchWindows.h"

class CAnalyzeManager;
class CConfiguration;

class CMyLayoutWnd : public CLayoutWnd {
public:
    CMyLayoutWnd();
    ~CMyLayoutWnd() override;

    void createPanes() override;
    // Shows the analysis: the summary, and in host mode the embedded contents
    // (unless the contents page is missing); standalone the embedded contents pane closes.
    virtual void update(CAnalyzeManager& analysis, bool hostMode, bool contentsMissing);
    virtual void setConfiguration(CConfiguration* configuration);

    CSummarySwitchWindows* getSummary() const { return m_summary.get(); }
    CContentsSwitchWindows* getContents() const { return m_contents.get(); }
    bool isContentsOpen() { return m_contents && isPaneOpen(UINT(m_contents->getId())); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _shareHeight();

    // owned; they go before the panes that show them
    std::unique_ptr<CLWnd<CSummarySwitchWindows>> m_summary;
    std::unique_ptr<CLWnd<CContentsSwitchWindows>> m_contents;
};
