// The per-process registry of named shared objects: libraries of one process
// (the program, Basalon, the view control) find each other's objects, such as
// the translator and the public events, by name. The registry image keeps the
// layout of the system-wide registry it replaces (process records holding name
// entries), but lives in process-local memory owned by Basalon: every library
// of the process shares Basalon's one copy, and no other process can plant an
// entry. Fields of the image are pointer-sized. Any thread; the image is read
// and changed under the registry mutex. Publishing is CSharedObjectPtr.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

// One integer field of the registry image (counts, lengths, identifiers,
// object addresses): pointer-sized, native byte order, no padding.
using ShrField = std::uintptr_t;
using ShrProcessId = ShrField;

// The registry block and its mutex keep the names they have always had.
inline constexpr const char* kShrMappingName = "Sh_ptr_782374AB_D889_4de0_90D6_0B297E004267_i386_TQB";
inline constexpr const char* kShrMutexName = "Sh_ptr_4D4261E6-2FA6-4513-A4BC-BC60692789A8_i386_Mutex";
// The registry block's size; an image may never grow past it.
inline constexpr std::size_t kShrRegistryBytes = 512000;

// The decoded registry image: process identifier -> (name -> object pointer).
// Image layout: image size, process count, then per process its identifier and
// entry count, then per entry the name length, the name bytes (no terminator)
// and the object pointer. Writers emit processes and names in ascending order.
class KV_EXPORT CShrCfg {
public:
    using NameMap = std::map<CString, void*>; // byte-wise, case-sensitive order

    CShrCfg() = default;
    CShrCfg(const CShrCfg&) = delete;
    CShrCfg& operator=(const CShrCfg&) = delete;
    virtual ~CShrCfg();

    // Bytes of the image as writeImage would write it, its size field included.
    virtual std::size_t getImageSize() const;
    // Writes the image into destination, imageSize in its first field. The
    // destination must hold at least getImageSize() bytes.
    virtual void writeImage(void* destination, std::size_t imageSize) const;

    // Clears, then decodes an image of at most sourceBytes; the size field is
    // not trusted. Decoding stops at the first record that would run past the
    // end. A repeated name within one process: the later pointer wins.
    // Processes with no entries are kept.
    void readImage(const void* source, std::size_t sourceBytes);
    // The pointer under that exact name for that process, or null.
    void* find(ShrProcessId process, const CString& name) const;
    void clear();

    // Enters (or overwrites) the pointer under the name for that process.
    void setObject(ShrProcessId process, const CString& name, void* object);
    // Removes the entry; a process left without entries is removed too.
    void removeObject(ShrProcessId process, const CString& name);

private:
    std::map<ShrProcessId, std::unique_ptr<NameMap>> m_processes;
};

// One named registry block of this process. The block exists while at least
// one CFileMapping holds it open; when the last holder closes it is gone, and
// the next creation makes it anew, zero-filled. Lookups open without creating.
// Like the named mapping it stands for, but the name space is this process.
class KV_EXPORT CFileMapping {
public:
    // sizeBytes 0 = open only. Opens nothing yet.
    CFileMapping(const CString& name, std::size_t sizeBytes);
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;
    virtual ~CFileMapping(); // closes

    // A non-zero size replaces the stored one; then openOrCreate. True when held.
    virtual bool open(bool create, std::size_t sizeBytes);
    // The block's bytes; the same address until unmap. Null when not open.
    virtual void* map();
    virtual void unmap();
    virtual void close();
    // Opens the existing block, else creates it when asked and a size is known.
    virtual bool openOrCreate(bool create);

    // Bytes of the open block (0 when none is held).
    std::size_t getMappedSize() const;

private:
    struct Block;

    CString m_name;
    std::size_t m_sizeBytes = 0;
    std::shared_ptr<Block> m_handle; // keeps the block alive while held
    void* m_view = nullptr;
};

// The calling process's identifier as the registry records it.
KV_EXPORT ShrProcessId ShrCurrentProcessId();

// The object registered for the calling process under name, or null. A caller
// that already holds the registry mutex passes lock = false.
KV_EXPORT void* FindSharedObject(const CString& name, bool lock = true);
