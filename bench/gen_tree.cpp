// gen_tree ROOT ENTRIES [FILES_PER_FOLDER [MAX_FILE_BYTES]]: makes a tree of ENTRIES
// files and folders below ROOT (which must not exist) for the scan benchmark:
// folders of FILES_PER_FOLDER (default 50) files of 0..MAX_FILE_BYTES-1 bytes
// (default 8192), nested 3 deep.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Folders count as entries too, and each loop checks the running count, so the tree stops at
// exactly ENTRIES even in the middle of a folder. With 50 files per folder, a full "c" folder is
// 51 entries, a "b" folder 1 + 5 * 51 = 256 and an "a" folder 1 + 20 * 256 = 5121.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_tree ROOT ENTRIES [FILES_PER_FOLDER [MAX_FILE_BYTES]]\n");
        return 2;
    }
    const std::string root = argv[1];
    const long entries = std::atol(argv[2]);
    const long perFolder = argc > 3 ? std::atol(argv[3]) : 50;
    const long maxBytes = argc > 4 ? std::atol(argv[4]) : 8192;
    // atol gives 0 for text that is no number, which is refused here. The mkdir comes last, so bad
    // numbers create nothing, and it fails if ROOT exists. The limit of 8192 is the size of the
    // block that files are written from.
    if (entries <= 0 || perFolder <= 0 || maxBytes <= 0 || maxBytes > 8192 || ::mkdir(root.c_str(), 0755) != 0) {
        std::perror("gen_tree");
        return 1;
    }
    std::string block(8192, 'k');
    long made = 0;
    for (long a = 0; made < entries; ++a) {
        const std::string levelA = root + "/a" + std::to_string(a);
        ::mkdir(levelA.c_str(), 0755);
        ++made;
        for (long b = 0; b < 20 && made < entries; ++b) {
            const std::string levelB = levelA + "/b" + std::to_string(b);
            ::mkdir(levelB.c_str(), 0755);
            ++made;
            for (long c = 0; c < 5 && made < entries; ++c) {
                const std::string folder = levelB + "/c" + std::to_string(c);
                ::mkdir(folder.c_str(), 0755);
                ++made;
                for (long f = 0; f < perFolder && made < entries; ++f, ++made) {
                    const std::string file = folder + "/f" + std::to_string(f) + ".dat";
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) {
                        std::perror(file.c_str());
                        return 1;
                    }
                    // Depends only on the count so far, so equal arguments give equal trees. The
                    // first file has made = 3: 3 * 7919 = 23757, modulo 8192 is 7373 bytes.
                    const std::size_t size = std::size_t((made * 7919) % maxBytes);
                    if (size > 0 && ::write(fd, block.data(), size) != ssize_t(size))
                        std::perror(file.c_str());
                    ::close(fd);
                }
            }
        }
    }
    std::printf("entries %ld\n", made);
    return 0;
}
