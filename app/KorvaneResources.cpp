// KorvaneResources: the main program's menus, toolbars, command strings and
// icons in the kit's tables. Icons are the desktop theme's standard ones (the
// style's), so the bars look at home on any desktop.
#include "KorvaneResources.h"

#include "KorvaneIds.h"

#include <kit/CKitResources.h>

#include <QApplication>
#include <QStyle>

namespace korvane {

namespace {

CKitMenuItem item(UINT id, const char* key)
{
    // The text is a translation key, not the words to be shown.
    CKitMenuItem result;
    result.id = id;
    result.text = key;
    return result;
}

// The entries are taken by value and moved into the result, so nested lists can be written in
// place. A popup gets no command id of its own.
CKitMenuItem popup(const char* key, std::vector<CKitMenuItem> items)
{
    CKitMenuItem result;
    result.text = key;
    result.popup = std::move(items);
    return result;
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    // Without a style the result is an empty icon, so the registration still goes through, only
    // without pictures.
    return QApplication::style() ? QApplication::style()->standardIcon(which) : QIcon();
}

void addCommandString(UINT id, const char* statusKey, const char* tooltipKey)
{
    // Both keys go into one string, parted by a newline, with the status bar text first and the
    // tooltip second; swapping them would swap the two texts. The first key is wrapped in a
    // CString because two plain character pointers cannot be added.
    CKitResources::instance().addString(id, CString(statusKey) + "\n" + tooltipKey);
}

} // namespace

void registerKorvaneResources()
{
    // The icons below come from the application's style, so the QApplication has to exist before
    // this runs if they are to have pictures.
    CKitResources& resources = CKitResources::instance();
    // The number 128 serves three times in this function, for this menu, for a toolbar and for an
    // icon, each registered through its own call.
    resources.addMenu(IDR_MAINFRAME,
        {popup(KORVANE_KEY("ID_MENU_FILE"),
               {item(ID_OPTIONS, KORVANE_KEY("ID_MENU_INTERFACE_OPTIONS")), CKitMenuItem::separator(),
                item(ID_APP_EXIT, KORVANE_KEY("ID_MENU_FILE_EXIT"))}),
         popup(KORVANE_KEY("ID_MENU_VIEW"),
               {item(ID_TREE_PANE_SWITCH, KORVANE_KEY("ID_MENU_VIEW_TREE_PANEL")),
                item(ID_STATUS_BAR_SWITCH, KORVANE_KEY("ID_MENU_STATUSBAR")),
                item(ID_TOOLS_TOOLBAR_SWITCH, KORVANE_KEY("ID_MENU_VIEW_EXTRA_TOOLBAR"))}),
         popup(KORVANE_KEY("ID_MENU_ANALYZE"),
               {item(ID_RESCAN_ALL_DRIVES, KORVANE_KEY("ID_MENU_ANALYZE_RESCAN_ALL_DRIVES")),
                item(ID_RESCAN_FOLDER, KORVANE_KEY("ID_MENU_ANALYZE_RESCAN_FOLDER"))}),
         popup(KORVANE_KEY("ID_MENU_HELP"),
               {item(ID_APP_ABOUT, KORVANE_KEY("ID_MENU_HELP_ABOUT")),
                item(ID_WEBSITE, KORVANE_KEY("ID_MENU_HELP_WEBSITE"))})});
    // The layout menu is a single popup without a title that holds the entries. Their ids 174 to
    // 178 are written as plain numbers and have no names in KorvaneIds.h.
    resources.addMenu(IDR_LAYOUT_MENU,
        {popup("",
               {item(174, KORVANE_KEY("ID_MENU_LAYOUT_DEF1")), item(175, KORVANE_KEY("ID_MENU_LAYOUT_DEF2")),
                item(176, KORVANE_KEY("ID_MENU_LAYOUT_DEF3")), CKitMenuItem::separator(),
                item(177, KORVANE_KEY("ID_MENU_LAYOUT_FROMFILE")), CKitMenuItem::separator(),
                item(178, KORVANE_KEY("ID_MENU_LAYOUT_SAVETOFILE"))})});

    CKitToolbarResource view;
    // ID_SPACER and 0 occur several times, so the entries are not unique and cannot serve as keys,
    // unlike those of toolbar 128 below. The run ID_SPACER, 0, ID_SPACER stands between the groups
    // of commands.
    view.buttons = {150, 101, ID_SPACER, 0, ID_SPACER, 102, 147, ID_SPACER, 0, ID_SPACER, 146, 151, 152,
                    ID_SPACER, 0, ID_SPACER, 149, 148, 103, ID_SPACER, 0, ID_SPACER, ID_LAYOUT_BUTTON,
                    ID_ZOOM_CAPTION, ID_ZOOM_SLIDER, ID_ZOOM_FIT};
    resources.addToolbar(IDR_VIEW_TOOLBAR, std::move(view));

    CKitToolbarResource address;
    // The sequence is not that of the numbers: up (32804) comes before refresh (32803).
    address.buttons = {ID_NAVIGATE_BACK, ID_NAVIGATE_FORWARD, ID_NAVIGATE_UP, ID_NAVIGATE_REFRESH};
    resources.addToolbar(IDR_ADDRESS_TOOLBAR, std::move(address));

    CKitToolbarResource tools;
    tools.buttons = {ID_DELETE_SELECTION, ID_EMPTY_TRASH, ID_DISK_CLEANUP, ID_PROGRAMS};
    resources.addToolbar(IDR_TOOLS_TOOLBAR, std::move(tools));

    // toolbar 128 is no bar: its 24-pixel images are the options commands' icons in the image manager
    CKitToolbarResource main;
    // The order matters, because the pictures below are matched to these ids by position.
    main.buttons = {ID_OPTIONS, ID_OPTIONS_PAGE2, ID_OPTIONS_PAGE3, ID_OPTIONS_PAGE4, ID_OPTIONS_PAGE5, kOptionsPage6};
    main.buttonSize = 24;
    // This list needs at least as many entries as there are buttons, since the loop below is
    // bounded by the buttons alone. A new button needs its picture at the same position here.
    const QStyle::StandardPixmap mainIcons[] = {QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveHDIcon,
                                                QStyle::SP_DirIcon,                QStyle::SP_FileDialogListView,
                                                QStyle::SP_FileDialogInfoView,     QStyle::SP_ComputerIcon};
    // Images are keyed by command id: position 0 gives ID_OPTIONS (139) the detailed view picture,
    // and position 5 gives kOptionsPage6 (154) the computer picture.
    for (std::size_t i = 0; i < main.buttons.size(); ++i)
        main.images[main.buttons[i]] = standardIcon(mainIcons[i]);
    resources.addToolbar(IDR_MAINFRAME, std::move(main));

    // the icons of the address and tools toolbars, by their icon resource ids
    resources.addIcon(168, standardIcon(QStyle::SP_ArrowBack));
    // These icon ids do not follow the command ids: back, forward, refresh and up are commands
    // 32801 to 32804 but icons 168, 169, 167 and 172.
    resources.addIcon(169, standardIcon(QStyle::SP_ArrowForward));
    resources.addIcon(167, standardIcon(QStyle::SP_BrowserReload));
    resources.addIcon(172, standardIcon(QStyle::SP_FileDialogToParent));
    resources.addIcon(1080, standardIcon(QStyle::SP_ComputerIcon));
    resources.addIcon(1082, standardIcon(QStyle::SP_DialogDiscardButton));
    resources.addIcon(1081, standardIcon(QStyle::SP_DriveHDIcon));
    resources.addIcon(1083, standardIcon(QStyle::SP_TrashIcon));
    // This is the same picture that ID_OPTIONS has in toolbar 128, so a change to one should be
    // made to the other.
    resources.addIcon(IDI_MENU_OPTIONS, standardIcon(QStyle::SP_FileDialogDetailedView));
    resources.addIcon(IDI_CANCEL, standardIcon(QStyle::SP_BrowserStop));
    resources.addIcon(IDR_MAINFRAME, standardIcon(QStyle::SP_DriveHDIcon));
    // the view toolbar's chart and page commands, the layout button and the zoom buttons
    const QStyle::StandardPixmap viewIcons[] = {
        QStyle::SP_FileDialogListView,   QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DirIcon,              QStyle::SP_FileIcon,
        QStyle::SP_DriveHDIcon,          QStyle::SP_ComputerIcon,           QStyle::SP_DialogHelpButton,
        QStyle::SP_ArrowUp,              QStyle::SP_ArrowDown,              QStyle::SP_ArrowRight};
    // The twelve pictures take the ids 1057 to 1068 in list order. Inserting or removing one
    // shifts the ids of all that follow, and a thirteenth would land on 1069, which is registered
    // separately below.
    UINT iconId = 1057;
    for (QStyle::StandardPixmap pixmap : viewIcons)
        resources.addIcon(iconId++, standardIcon(pixmap));
    resources.addIcon(1069, standardIcon(QStyle::SP_TitleBarNormalButton));
    resources.addIcon(1072, standardIcon(QStyle::SP_TitleBarMaxButton));
    // The number 1076 is also the command id ID_ZOOM_DEFAULT.
    resources.addIcon(1076, standardIcon(QStyle::SP_DialogResetButton));

    // This text and the next two are stored as the words themselves, while the command strings
    // after them are made of translation keys.
    resources.addString(IDS_OLE_INIT_FAILED,
                        "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    resources.addString(IDS_APP_TITLE, "Korvane");
    resources.addString(9162, "New Menu"); // the kit's name of the customize sheet's new-menu category
    // The status text and the tooltip must stay in this order. The layout button and the zoom fit
    // button use their caption keys as tooltips.
    addCommandString(ID_LAYOUT_BUTTON, KORVANE_KEY("ID_LAYOUT_BUTTON_STATUSBAR_TEXT"), KORVANE_KEY("ID_LAYOUT_CAPTION"));
    addCommandString(ID_ZOOM_FIT, KORVANE_KEY("ID_ZOOM_FIT_STATUSBAR_TEXT"), KORVANE_KEY("ID_ZOOM_FIT"));
    addCommandString(ID_DELETE_SELECTION, KORVANE_KEY("ID_DELETE_SELECTED_FILE_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_DELETE_SELECTED_FILE_TOOLTIP"));
    addCommandString(ID_EMPTY_TRASH, KORVANE_KEY("ID_EMPTY_RECYCLE_BIN_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_EMPTY_RECYCLE_BIN_TOOLTIP"));
    addCommandString(ID_DISK_CLEANUP, KORVANE_KEY("ID_DISK_CLEANUP_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_DISK_CLEANUP_TOOLTIP"));
    addCommandString(ID_PROGRAMS, KORVANE_KEY("ID_PROGRAMS_STATUSBAR_TEXT"), KORVANE_KEY("ID_PROGRAMS_TOOLTIP"));
    addCommandString(ID_NAVIGATE_BACK, KORVANE_KEY("ID_NAVIGATE_BACK_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_NAVIGATE_BACK_TOOLTIP"));
    addCommandString(ID_NAVIGATE_FORWARD, KORVANE_KEY("ID_NAVIGATE_FORWARD_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_NAVIGATE_FORWARD_TOOLTIP"));
    addCommandString(ID_NAVIGATE_UP, KORVANE_KEY("ID_NAVIGATE_UP_STATUSBAR_TEXT"),
                     KORVANE_KEY("ID_NAVIGATE_UP_TOOLTIP"));
    // Refresh does not follow the key names of the other navigation commands: its status text has
    // a key of its own, and its tooltip key has no "_TOOLTIP" ending.
    addCommandString(ID_NAVIGATE_REFRESH, KORVANE_KEY("ID_STATUS_REFRESH_ANALYZE_TIP"),
                     KORVANE_KEY("ID_NAVIGATE_REFRESH"));
}

} // namespace korvane
