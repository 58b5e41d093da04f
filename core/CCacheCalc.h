// CCacheCalc: the largest-items result computed for one folder, kept by the
// scan cache under the folder's path so a later analysis with the same filter
// can reuse it. Plain value type; guarded by the owning cache's lock.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstdint>
#include <list>
#include <map>

class CSerializeHelper;

class KV_EXPORT CCacheCalc {
public:
    class KV_EXPORT CInfo {
    public:
        virtual ~CInfo() = default;
        // Record form: name, size, size on disk, share, reserved (0), folder
        // count, file count. Never part of the cache file.
        virtual void serialize(CSerializeHelper& helper);

        CString m_name;                  // full path of the folder or file
        std::uint64_t m_size = 0;
        std::uint64_t m_sizeOnDisk = 0;
        double m_share = 0.0;            // of its parent, 0..1
        std::uint32_t m_reserved = 0;    // not used
        std::uint32_t m_folderCount = 0;
        std::uint32_t m_fileCount = 0;
    };
    using CInfoList = std::list<CInfo>;
    using CFilterMap = std::map<CString, CString>;

    CCacheCalc() = default;
    CCacheCalc(const CCacheCalc&) = default;
    CCacheCalc& operator=(const CCacheCalc&) = default; // self-assignment is harmless for these members
    virtual ~CCacheCalc() = default;

    // Record form: total, then sub-folders, largest folders, largest files, each
    // list a 32-bit count and its entries. The filter map is not written.
    virtual void serialize(CSerializeHelper& helper);

    CInfo m_total;             // the folder itself; its name is the cache key
    CInfoList m_largestFolders;
    CInfoList m_largestFiles;
    CInfoList m_subfolders;
    CFilterMap m_filterMap;    // extension map of the filter the lists were computed with
};
