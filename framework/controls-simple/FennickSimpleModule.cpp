// FennickSimple: the simple control library (Paneron/FennickSimple.so): its
// COM classes and the names the dialog engine makes through the object
// loader's OmnivellGetObject.
#include "CDButton.h"
#include "CDCheckBox.h"
#include "CDImage.h"
#include "CDLabel.h"
#include "CDLine.h"
#include "CDListBox.h"
#include "CDPictureBox.h"
#include "CDProgressBar.h"
#include "CDRadioButton.h"
#include "CDTextBox.h"
#include "CDToolTip.h"
#include "CDTrackBar.h"
#include "CListBoxItem.h"

#include <com/ComServer.h>
#include <shared/OmnivellObjectFactory.h>

// Wires the library's controls to the two ways they are created. One macro call gives the COM
// server its class list, and another pairs each "Fennick." name with the static creator of its
// class, so a lookup by name ends in that class's _createInstance. The two lists are kept by hand
// and differ: CListBoxItem is in the server's list but has no name. A new control that dialogs
// create by name needs a line in both.
KV_REGISTER_DISPATCH_TABLE(_IImageEvents)

KV_COM_SERVER_WITH_APPID(&APPID_FennickSimple, "FennickSimple", CDButton, CDCheckBox, CDImage, CDLabel, CDLine,
                         CDListBox, CListBoxItem, CDPictureBox, CDProgressBar, CDRadioButton, CDTextBox, CDToolTip, CDTrackBar)

KV_OMNIVELL_OBJECTS({u"Fennick.DButton", &CDButton::_createInstance}, {u"Fennick.DCheckBox", &CDCheckBox::_createInstance},
                    {u"Fennick.DImage", &CDImage::_createInstance}, {u"Fennick.DLabel", &CDLabel::_createInstance},
                    {u"Fennick.DLine", &CDLine::_createInstance}, {u"Fennick.DListBox", &CDListBox::_createInstance},
                    {u"Fennick.DPictureBox", &CDPictureBox::_createInstance},
                    {u"Fennick.DProgressBar", &CDProgressBar::_createInstance},
                    {u"Fennick.DRadioButton", &CDRadioButton::_createInstance},
                    {u"Fennick.DTextBox", &CDTextBox::_createInstance},
                    {u"Fennick.DTrackBar", &CDTrackBar::_createInstance},
                    {u"Fennick.DToolTip", &CDToolTip::_createInstance})
