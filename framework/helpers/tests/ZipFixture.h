// ZipFixture: builds ZIP archives for the tests at run time with minizip's
// writer, including entries no honest tool writes: names that climb out,
// absolute names, a wrong CRC, an encrypted flag. Test code only.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <string>
#include <vector>

struct ZipFixtureEntry {
    std::string name;
    std::string data;
    enum class Kind { Normal, BrokenCrc, Encrypted } kind = Kind::Normal;
    unsigned long dosDate = 0x5A8C6000; // 2025-04-12 12:00:00
};

// Writes the archive; false when minizip refuses.
inline bool buildZip(const std::string& path, const std::vector<ZipFixtureEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipFixtureEntry& entry : entries) {
        zip_fileinfo info{};
        info.dosDate = entry.dosDate;
        const bool raw = entry.kind != ZipFixtureEntry::Kind::Normal;
        const int method = raw ? 0 : Z_DEFLATED; // raw entries are stored, so their bytes are the data
        const unsigned long flags = entry.kind == ZipFixtureEntry::Kind::Encrypted ? 1 : 0;
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                           raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, 0) == ZIP_OK;
        ok = ok && (entry.data.empty() || zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())) == ZIP_OK);
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), uInt(entry.data.size()));
        if (raw)
            ok = ok && zipCloseFileInZipRaw64(zip, entry.data.size(),
                                              entry.kind == ZipFixtureEntry::Kind::BrokenCrc ? crc ^ 0x5A5A5A5Au : crc) == ZIP_OK;
        else
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
