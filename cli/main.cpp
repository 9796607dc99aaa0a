// mosaikon-cli: converts a picture into a C64 charset logo from the command line.
#include "cli/Converter.h"

#include <iostream>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The few large buffers of one conversion (the picture file, the decoder's rows, the
    // 320 x 200 pictures) come from the heap and reuse each other's memory once freed,
    // instead of each being mapped afresh, where every 4 KiB page costs a fault.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const int code =
        mosaikon::cli::RunCli(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    std::cout.flush();
    if (!std::cout && code == mosaikon::cli::kExitOk)
        return mosaikon::cli::kExitFileError; // the report could not be written
    return code;
}
