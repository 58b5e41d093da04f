// CBaseTranslateInterface: the default translator, which answers every key
// with its identifier (the text between its first "[" and the "]" after it).
// extractKeyId is that cut, used by every translator of the view control and
// the main program. No state; any thread.
#pragma once

#include <ITranslateInterface.h>

// "Korvane.[ID_MENU_FILE][93D4B40D-...]" gives "ID_MENU_FILE"; a key without
// "[" or whose first "]" does not follow its first "[" comes back whole.
CString extractKeyId(const CString& key);

class CBaseTranslateInterface : public ITranslateInterface {
public:
    ~CBaseTranslateInterface() override = default;
    CString translate(const CString& key) override;
    virtual CString getKeyId(const CString& key);
};
