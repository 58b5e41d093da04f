// The progress displays of the control: IAPrg is one display (a pane's
// progress toolbar); CAprman, the module's one registry of them, remembers the
// two current values and hands every value to every registered display, so
// all show the same. The registry does not own its displays. UI thread only.
#pragma once

#include <functional>
#include <vector>

class QWidget;

class IAPrg {
public:
    virtual ~IAPrg() = default;
    // Places the display in its container window (on every resize of it).
    virtual void layout(QWidget* container) = 0;
    virtual void setFolderProgress(double progress) = 0;
    virtual void setDrivesProgress(double progress) = 0;
};

class CAprman : public IAPrg {
public:
    CAprman() = default;
    CAprman(const CAprman&) = delete;
    CAprman& operator=(const CAprman&) = delete;
    ~CAprman() override = default;

    void layout(QWidget* container) override;
    void setFolderProgress(double progress) override;
    void setDrivesProgress(double progress) override;

    virtual void forEach(const std::function<void(IAPrg*)>& function);
    // The display gets the remembered drives, then folder value, and is appended.
    virtual void registerDisplay(IAPrg* display);
    // Removes every entry of the display; an unknown one is ignored.
    virtual void unregisterDisplay(IAPrg* display);

    double getFolderProgress() const { return m_folderProgress; }
    double getDrivesProgress() const { return m_drivesProgress; }

private:
    std::vector<IAPrg*> m_displays; // not owned, in registration order
    double m_drivesProgress = -1.0;
    double m_folderProgress = -1.0;
};
