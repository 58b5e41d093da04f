// Fuzz entry point of item-id list bytes from outside (a drop, the clipboard, a
// byte string handed to a control): the list checker, our MIME format of lists
// and the uri-list reader. What is accepted must read as our namespace's lists.
#include <shell/DataObject.h>
#include <shell/ItemIdList.h>
#include <shell/ShellPaths.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    for (ItemIdListShape shape : {ItemIdListShape::Relative, ItemIdListShape::Absolute}) {
        CPidl list(KvItemIdListFromBytes(data, size, shape));
        if (!list)
            continue;
        // an accepted list walks to its terminator inside the bytes and reads item by item
        if (ILGetSize(list.get()) > size)
            std::abort();
        for (PCUIDLIST_RELATIVE at = list.get(); !ILIsEmpty(at); at = ILGetNext(at))
            if (!KvReadItem(at))
                std::abort();
        CPidl copy(ILClone(list.get()));
        if (!ILIsEqual(copy.get(), list.get()))
            std::abort();
        if (shape == ItemIdListShape::Absolute)
            KvPathFromPidl(list.get());
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (auto lists = KvParseItemIdListFormat(bytes)) {
        // what was read writes back to the same bytes
        if (KvItemIdListFormat(*lists) != bytes)
            std::abort();
    }
    for (const std::string& path : KvPathsOfUriList(bytes))
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
