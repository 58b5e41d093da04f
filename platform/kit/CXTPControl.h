// CXTPControl: one control of a command bar (a button, a popup, a label, a
// custom widget such as a progress bar) with its caption, tooltip, status
// description, group start, visibility, state and style. It is shown through a
// QAction of the bar's window (a QWidgetAction for labels, combos and custom widgets).
// Owned by its bar's controls. User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>
#include <WinTypes.h>

#include <memory>

class CXTPCommandBar;
class CXTPPopupBar;
class QAction;
class QComboBox;
class QWidget;

// The kit's control types (the numbers are those the callers use).
enum XTPControlType {
    xtpControlCustom = 0,
    xtpControlButton = 1,
    xtpControlPopup = 2,
    xtpControlButtonPopup = 3,
    xtpControlSplitButtonPopup = 4,
    xtpControlComboBox = 5,
    xtpControlLabel = 8,
};

enum XTPButtonStyle {
    xtpButtonAutomatic = 0,
    xtpButtonCaption = 1,
    xtpButtonIcon = 2,
    xtpButtonIconAndCaption = 3,
};

// Control flags.
inline constexpr DWORD xtpFlagRightAlign = 1;

class KV_EXPORT CXTPControl {
public:
    // Made by CXTPControls::Add.
    CXTPControl(CXTPCommandBar* parent, XTPControlType type, UINT id);
    CXTPControl(const CXTPControl&) = delete;
    CXTPControl& operator=(const CXTPControl&) = delete;
    virtual ~CXTPControl();

    XTPControlType GetType() const { return m_type; }
    UINT GetID() const { return m_id; }
    CXTPCommandBar* GetParent() const { return m_parent; }
    // The bar a popup control opens (popup types only), else null.
    CXTPCommandBar* GetCommandBar() const;

    CString GetCaption() const { return m_caption; }
    void SetCaption(const CString& caption);
    CString GetTooltip() const { return m_tooltip; }
    void SetTooltip(const CString& tooltip);
    CString GetDescription() const { return m_description; }
    void SetDescription(const CString& description);

    bool IsVisible() const { return m_isVisible; }
    void SetVisible(bool visible);
    bool GetBeginGroup() const { return m_beginGroup; }
    void SetBeginGroup(bool beginGroup);
    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    bool GetChecked() const;
    void SetChecked(bool checked);
    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    XTPButtonStyle GetStyle() const { return m_style; }
    void SetStyle(XTPButtonStyle style);
    // A default item shows its caption in bold (labels of the progress bars).
    void SetItemDefault(bool isDefault);
    bool IsItemDefault() const { return m_isDefault; }
    // 0: the natural width.
    int GetWidth() const { return m_width; }
    virtual void SetWidth(int width);

    // The entry list of a combo control (its command runs when an entry is chosen), else null.
    QComboBox* GetComboBox() const;
    // The widget a custom control shows (kept by the control from now on); a
    // slider or any other widget in a bar is such a control.
    void SetCustomWidget(std::unique_ptr<QWidget> widget);
    QWidget* GetCustomWidget() const;

    // Runs the control's command through its command bars.
    void Execute();
    // A copy for another bar (the customize sheet's command lists): type, id,
    // texts, style, flags, width and a popup's items; a control of a class of
    // its own clones itself as that class.
    virtual std::unique_ptr<CXTPControl> Clone(CXTPCommandBar* parent) const;

    // The actions that show the control in its bar's window: the group
    // separator first, then the control itself.
    QAction* separatorAction() const { return m_separator.get(); }
    QAction* action() const { return m_action.get(); }
    // Takes the icon again from the image managers (after an icon was set).
    void RefreshIcon();
    // Applies style and width to the bar's button once it exists.
    void ApplyButtonLook();

protected:
    // What Clone copies, for subclasses that make their own copy.
    void CopyFrom(const CXTPControl& other);

private:
    void _syncVisibility();
    void _syncText();

    CXTPCommandBar* m_parent; // owns this control
    XTPControlType m_type;
    UINT m_id;
    CString m_caption, m_tooltip, m_description;
    bool m_isVisible = true;
    bool m_beginGroup = false;
    bool m_isDefault = false;
    DWORD m_flags = 0;
    XTPButtonStyle m_style = xtpButtonAutomatic;
    int m_width = 0;
    std::unique_ptr<CXTPPopupBar> m_popup;
    std::unique_ptr<QAction> m_separator;
    std::unique_ptr<QAction> m_action;
};
