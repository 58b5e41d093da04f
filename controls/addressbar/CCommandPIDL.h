// CCommandPIDL: the command of a menu item: Execute asks the collection that
// made it (IInvokeParent) to carry out its child index. Keeps the library
// loaded while it lives (every COM object does). UI thread.
#pragma once

#include "TrelliqInterfaces.h"

class CCommandPIDL : public CComObjectRoot, public INobraCommand {
public:
    BEGIN_COM_MAP(CCommandPIDL)
        COM_INTERFACE_ENTRY(INobraCommand)
    END_COM_MAP()

    HRESULT Execute() noexcept override;

    void setTarget(IInvokeParent* parent, LONG index);
    LONG index() const { return m_index; }

private:
    CComPtr<IInvokeParent> m_parent;
    LONG m_index = -1;
};

// A new command for child index of parent, as INobraCommand in *out.
HRESULT trelliqMakeCommand(IInvokeParent* parent, LONG index, INobraCommand** out);
