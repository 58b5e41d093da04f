// A program the helpers' tests start: writes its working folder and its
// arguments (one per line) to the file named by $KV_TEST_CHILD_OUT, then exits
// with the code given as its first argument (0 when there is none).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* out = std::getenv("KV_TEST_CHILD_OUT")) {
        if (FILE* file = std::fopen(out, "w")) {
            char cwd[4096] = {};
            std::fprintf(file, "%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
            std::fclose(file);
        }
    }
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
