// Test64bit: the installer's platform variable and the page text it fills.
#include "Test64bit.h"

#include <common/InstallLog.h>
#include "NamedText.h"

#include <common/SetupPage.h>
#include <common/InstallerHost.h>

#include <QLabel>

bool Test64bit::run()
{
    install_log::write("Running Windows 32/64-bit test");
    m_bits = m_readVariable(installer_vars::kDlgPlatform) == "x64" ? 64 : 32;
    return true;
}

void Test64bit::showResult(QWidget* page)
{
    // the page text is a translation: its placeholder is named and filled, it is never a format
    if (auto* text = qobject_cast<QLabel*>(pageControl(page, 102)))
        text->setText(fillNamedText(text->text(), {{QStringLiteral("bits"), QString::number(m_bits)}}));
    CSysTest::showResult(page);
}
