// DialogScripts: the script text that the runtime's own stylesheets make: the
// enumerations of a control descriptor and the event binders of a dialog
// definition. The stylesheets are Qt resources of the runtime, run with the
// XSLT policy that forbids file writes and network access. Any thread that
// owns the nodes.
#pragma once

#include <CString.h>
#include <xml/XmlDocument.h>

// The suffix of the script item that carries a hosted ActiveX object's events.
inline constexpr const char* kActiveXEventItemSuffix = "_ayca2ttsie0nvkeo0vxlha6doilmdierr";

// The enumeration script of one descriptor document (empty when it has none).
XmlStatus EnumScriptOf(const XmlNode& descriptor, CString& script);
// The binder script of a whole dialog definition.
XmlStatus BinderScriptOf(const XmlNode& definition, CString& script);
