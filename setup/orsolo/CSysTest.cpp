// CSysTest: the verdict drawing shared by every system test.
#include "CSysTest.h"

#include "OrsoloResources.h"

#include <common/SetupPage.h>

#include <QLabel>

// Draws the stored verdict on the page; a control that is missing, or a result control that is not
// a label, is skipped.
void CSysTest::showResult(QWidget* page)
{
    if (auto* result = qobject_cast<QLabel*>(pageControl(page, m_resultControl)))
        result->setPixmap(orsolo_resources::icon(m_isPassed ? kPassedIcon : kFailedIcon));
    if (m_warningControl == kNoWarning)
        return;
    if (QWidget* warning = pageControl(page, m_warningControl))
        warning->setVisible(!m_isPassed);
}
