// The system font library keeps a cache for the process's life; the leak
// checker is told so once per test program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
