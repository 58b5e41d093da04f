// The fixed extension lists of the predefined kinds and their application.
#include "CPredefinedFilter.h"

#include "CSerializeInterface.h"

#include <initializer_list>

namespace {

// Turns kind flags into the extension items of a CFilter. A table pairs each flag with a fixed
// list; applyPredefinedFilter walks it, adds the lists whose flag is set and keeps the flags as
// the type. Both constructors that take flags go through that routine. Loading does not: it leaves
// the items to the base class and restores only the type beside them.
struct Kind {
    unsigned long flag;
    std::initializer_list<const char*> extensions;  // as stored: some repeat
};

// In the order the lists are applied.
const Kind kKinds[] = {
    {CPredefinedFilter::kArchives,
     {".gzip", ".zip", ".rar", ".ace", ".lzg", ".lzw", ".mim", ".sef", ".tar", ".tbz", ".tgz", ".taz"}},
    {CPredefinedFilter::kAudio,
     {".mp3", ".mp4", ".ogg", ".wav", ".mid", ".midi", ".xm", ".cda", ".mod", ".s3m", ".s3z", ".xmz", ".voc", ".au",
      ".snd", ".aif", ".aiff", ".wma"}},
    {CPredefinedFilter::kDocuments,
     {".bak", ".doc", ".txt", ".tex", ".rtf", ".xml", ".rtf", ".pdf", ".xls", ".htm", ".html", ".hlp", ".pps", ".ppt"}},
    {CPredefinedFilter::kOther, {".tmp", ".msi", ".iso", ".bin", ".cue", ".nrg"}},
    {CPredefinedFilter::kPictures,
     {".bmp", ".png", ".emf", ".wmf", ".gif", ".jpg", ".jpeg", ".icl", ".ico", ".iff", ".pcd", ".pcx", ".pic", ".pcx",
      ".psd", ".psp", ".tga", ".tiff", ".ttf", ".ani", ".cur"}},
    {CPredefinedFilter::kSystem,
     {".sys", ".ini", ".bat", ".exe", ".com", ".ini", ".bat", ".dat", ".log", ".manifest", ".pif", ".ax", ".dll", ".ocx",
      ".inf"}},
    {CPredefinedFilter::kVideo, {".avi", ".mpg", ".wmv", ".mpeg", ".asf", ".mov", ".mov", ".qt", ".divx", ".dcd"}},
};

} // namespace

CPredefinedFilter::CPredefinedFilter(unsigned long flags)
{
    applyPredefinedFilter(flags);
}

CPredefinedFilter::CPredefinedFilter(const CFilter& filter, unsigned long flags)
    : CFilter(filter)
    , m_type(flags)
{
    // The base is copied first, so with kCustom set the lists are added to the extensions filter
    // brought along.
    applyPredefinedFilter(flags);
}

void CPredefinedFilter::applyPredefinedFilter(unsigned long flags)
{
    // Flags 129 (kCustom and kVideo) add the video list to what is present; flags 3 drop what is
    // present, then add audio and video.
    if (!(flags & kCustom))
        clear();
    for (const Kind& kind : kKinds)
        if ((flags & kind.flag) == kind.flag)
            for (const char* extension : kind.extensions)
                addFilter(extension);  // lower-cases
    m_type = flags;
}

void CPredefinedFilter::insideSerialize(CSerializeInterface& serializer)
{
    CFilter::insideSerialize(serializer);
    // a stored current filter is exactly its items: its kind is "custom" unless stored
    if (serializer.getMode() == CSerializeInterface::kModeLoad)
        m_type = kCustom;
    // Starts as kCustom when loading, so a source without FILTER_TYPE gives 128.
    std::uint32_t type = std::uint32_t(m_type);
    serializer.setName("FILTER_TYPE");
    serializer.serializeDword(type);
    m_type = type;
}
