// IKorvaneView_Layouts: the control frame's docking layouts as XML text or
// files, used by the dispatch layer and the analysis view. User-interface thread.
#pragma once

#include <CString.h>

class IKorvaneView_Layouts {
public:
    virtual ~IKorvaneView_Layouts() = default;
    // False when the text does not parse or is not a layout: nothing changes then.
    virtual bool applyLayout(const CString& xml) = 0;
    virtual bool applyLayoutFromFile(const CString& path) = 0;
    virtual bool applyPredefinedLayout(long n) = 0;
    virtual void storeLayout(CString& out) = 0;
    // False when the file could not be written; the previous file stays as it was.
    virtual bool storeLayoutToFile(const CString& path) = 0;
};
