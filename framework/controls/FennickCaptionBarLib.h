// FennickCaptionBarLib: the caption bar's script interface (IDCaptionBar,
// nothing beyond IDControl); the ids are in FennickLib.h, which includes this
// header. User-interface thread.
#pragma once

#include "FennickLib.h"

struct IDCaptionBar : IDControl {
protected:
    ~IDCaptionBar() = default;
};

KV_BEGIN_DISPATCH_TABLE(IDCaptionBar)
    KV_IDCONTROL_DISP_MEMBERS()
KV_END_DISPATCH_TABLE()
