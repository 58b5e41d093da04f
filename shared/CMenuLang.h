// CMenuLang: a menu (a QMenu, as context and drop-down menus are here) whose
// string items are translated in place; translateMenu does the same to any
// menu or menu bar. Separators and owner-drawn items (widget actions) keep
// what they have, and an empty translation keeps the old text.
// User-interface thread.
#pragma once

#include <ITranslateInterface.h>
#include <WinTypes.h>

#include <QMenu>

class CMenuLang : public QMenu {
public:
    // translator: not owned; null leaves the texts as they are.
    explicit CMenuLang(ITranslateInterface* translator, QWidget* parent = nullptr);
    ~CMenuLang() override;

    // Items from a menu resource (sub-menus as sub-menus, command ids in the actions' data); false when unknown.
    bool LoadMenu(UINT resourceId);
    // The menu of the item at the position, or null.
    QMenu* GetSubMenu(int position) const;
    virtual void translate();

private:
    ITranslateInterface* m_translator; // not owned
};

// Translates every string item of the menu (a QMenu or QMenuBar), sub-menus included.
void translateMenu(QWidget* menu, ITranslateInterface* translator);
