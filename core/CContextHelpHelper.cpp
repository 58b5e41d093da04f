// The table of help contexts: the numbers are used by the pages and dialogs.
#include "CContextHelpHelper.h"

CContextHelpHelper::CContextHelpHelper()
{
    static constexpr struct { int context; const char* topic; } kTopics[] = {
        {1, "Html/main.htm"},         {2, "Html/drivespane.htm"}, {3, "Html/summary.htm"},
        {4, "Html/contentspane.htm"}, {5, "Html/LargestFiles.htm"}, {6, "Html/LargestDirs.htm"},
        {7, "Html/ChartView.htm"},    {8, "Html/options.htm"},    {9, "Html/Options2.htm"},
        {10, "Html/Colors.htm"},      {11, "Html/Cache.htm"},     {12, "Html/Filters.htm"},
        {13, "Html/TreePanel.htm"},
    };
    for (const auto& entry : kTopics)
        addTopic(entry.context, entry.topic);
}
