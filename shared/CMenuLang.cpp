/*
 * Builds a menu from a resource and translates its texts in place. LoadMenu fills in the raw
 * resource texts, and translate must be called afterwards to replace them; both walk sub-menus by
 * recursion.
 */
#include "CMenuLang.h"

#include <TextConv.h>
#include <kit/CKitResources.h>

#include <QWidgetAction>

namespace {

void s_fill(QMenu* menu, const std::vector<CKitMenuItem>& items)
{
    for (const CKitMenuItem& item : items) {
        if (item.isSeparator) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            QMenu* sub = menu->addMenu(toQString(item.text.view())); // owned by menu
            s_fill(sub, item.popup);
        } else {
            QAction* action = menu->addAction(toQString(item.text.view())); // owned by menu
            action->setData(item.id);
        }
    }
}

} // namespace

CMenuLang::CMenuLang(ITranslateInterface* translator, QWidget* parent) : QMenu(parent), m_translator(translator) {}

CMenuLang::~CMenuLang() = default;

bool CMenuLang::LoadMenu(UINT resourceId)
{
    const std::vector<CKitMenuItem>* items = CKitResources::instance().menu(resourceId);
    if (!items)
        return false;
    // Cleared only once the resource is found, so an unknown id leaves the present items
    // untouched.
    clear();
    s_fill(this, *items);
    return true;
}

QMenu* CMenuLang::GetSubMenu(int position) const
{
    const QList<QAction*> items = actions();
    // Null both for a position out of range and for an item without a sub-menu; separators count
    // as positions too.
    return position >= 0 && position < items.size() ? items[position]->menu() : nullptr;
}

void CMenuLang::translate()
{
    if (m_translator)
        translateMenu(this, m_translator);
}

void translateMenu(QWidget* menu, ITranslateInterface* translator)
{
    if (!menu || !translator)
        return;
    for (QAction* item : menu->actions()) {
        // separators and owner-drawn items keep what they have
        if (!item->isSeparator() && !qobject_cast<QWidgetAction*>(item) && !item->text().isEmpty()) {
            // The text shown is itself the key and is overwritten by the translation, so a second
            // pass looks up the translated text.
            const CString text = translator->translate(CString(fromQString(item->text())));
            if (!text.IsEmpty())
                item->setText(toQString(text.view()));
        }
        // Outside the check above, so a sub-menu is translated even when its own title is empty.
        if (item->menu())
            translateMenu(item->menu(), translator);
    }
}
