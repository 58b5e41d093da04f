// SetupTestStub: a program the set-up tests start as a previous version's
// uninstaller or as the runtime package. What it does comes from the
// environment the test sets: KV_SETUP_STUB is "uninstall-clean" (removes the
// product key's "Uninstaller" value, as a working uninstaller does),
// "uninstall-leave" (leaves it), "exit:N" (ends with N) or "wait" (runs
// until it is killed, recording "pid N" first); every start appends "<mode> <arguments>" as one line
// to the file KV_SETUP_STUB_RECORD. Test code only.
#include <Registry.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void record(const std::string& line)
{
    const char* file = std::getenv("KV_SETUP_STUB_RECORD");
    if (!file)
        return;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size()); // one write: one whole line
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    const char* modeText = std::getenv("KV_SETUP_STUB");
    const std::string mode = modeText ? modeText : "";
    std::string line = mode;
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    record(line);
    if (mode == "uninstall-clean") {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Korvane", 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "Uninstaller");
            RegCloseKey(key);
        }
        return 0;
    }
    if (mode.rfind("exit:", 0) == 0)
        return std::atoi(mode.c_str() + 5);
    if (mode == "wait") {
        record("pid " + std::to_string(::getpid()));
        while (true)
            ::pause();
    }
    return 0;
}
