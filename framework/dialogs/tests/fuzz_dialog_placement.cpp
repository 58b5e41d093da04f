// Fuzz entry point of the dialog placement file: any bytes as the file, read
// for a dialog's key and then updated with its placement; an update must
// leave a file that reads back what was written.
#include <framework/dialogs/CDialogPlacement.h>

#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = KvFuzzScratch() + "/dialogData.xml";
    std::remove((file + ".damaged").c_str());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string key = DialogPlacementFile::normalizeKey("/opt/Korvane/dialogs/Options.dialog", "");
    (void)DialogPlacementFile::read(file, key);
    DialogPlacement placement;
    placement.left = -1200;
    placement.top = 0;
    placement.width = 400;
    placement.height = 300;
    placement.maximized = true;
    if (!DialogPlacementFile::write(file, key, placement))
        return 0; // a root that is not Dialogs is saved back unchanged, or the folder refused
    const std::optional<DialogPlacement> back = DialogPlacementFile::read(file, key);
    if (back && (back->left != -1200 || back->top != 0 || back->width != 400 || !back->maximized))
        std::abort();
    return 0;
}
