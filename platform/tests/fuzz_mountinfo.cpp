// Fuzz entry point of the mountinfo text: any text parses, and a volume table
// over it answers its questions about listed volumes and arbitrary paths.
#include <Volumes.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Runs the raw input through parseMountInfo once directly, then again through a CVolumeTable whose
// source returns the same text. Because CTextSource answers the other questions from constants and
// the source's length, a run depends on no real mounts. The table's listed volumes are queried
// first, then a few fixed paths; the answers are discarded.
class CTextSource : public IVolumeSource {
public:
    explicit CTextSource(std::string text) : m_text(std::move(text)) {}
    std::optional<std::string> mountInfoText() const override { return m_text; }
    std::optional<CVfsStats> statVfs(const std::string&) const override
    {
        CVfsStats stats;
        stats.blockCount = 1000;
        stats.availBlockCount = 250;
        stats.fragmentSize = 4096;
        return stats;
    }
    std::optional<CBlockDeviceInfo> blockDevice(const std::string&) const override { return std::nullopt; }
    // Switches on length so that both a labelled and an unlabelled volume can occur: "/dev/sda1"
    // has 9 characters and gets "Label", "/dev/sda" has 8 and gets an empty label.
    std::string volumeLabel(const std::string& source) const override { return source.size() % 2 ? "Label" : ""; }

private:
    std::string m_text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KvFuzzScratch();
    const std::string text(reinterpret_cast<const char*>(data), size);
    parseMountInfo(text);
    CVolumeTable table(std::make_shared<CTextSource>(text));
    for (const CVolumeInfo& volume : table.listVolumes()) {
        table.rootOfDisplayName(volume.displayName);
        const std::string inside = volume.rootPath + "sub/file";
        table.volumeOf(inside);
        table.clusterSizeOfPath(inside);
        table.diskSpace(inside);
        table.isWriteProtected(inside);
        table.driveType(volume.rootPath);
        table.isPseudoFileSystem(inside);
    }
    for (const char* path : {"/", "/home/user", "relative", "", "//x/../y", "/proc/1"}) {
        table.rootPathOf(path);
        table.driveType(path);
    }
    return 0;
}
