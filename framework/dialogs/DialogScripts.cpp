// DialogScripts: see DialogScripts.h.
#include "DialogScripts.h"

#include <QFile>

namespace {

// The stylesheet resource as a document; a resource that is missing or does
// not parse gives a failed status.
XmlStatus s_transform(const char* resource, const XmlNode& input, CString& output)
{
    output = CString();
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly)) {
        XmlStatus missing;
        missing.code = 2; // ERROR_FILE_NOT_FOUND
        missing.reason = CString("the stylesheet resource is missing");
        return missing;
    }
    const QByteArray bytes = file.readAll();
    XmlDocument sheet;
    XmlStatus status = sheet.loadXML(CString(std::string(bytes.constData(), std::size_t(bytes.size()))));
    if (!status)
        return status;
    return input.transformNode(sheet.asNode(), output);
}

} // namespace

XmlStatus EnumScriptOf(const XmlNode& descriptor, CString& script)
{
    return s_transform(":/paneron/ControlEnums.xsl", descriptor, script);
}

XmlStatus BinderScriptOf(const XmlNode& definition, CString& script)
{
    return s_transform(":/paneron/EventBinders.xsl", definition, script);
}
