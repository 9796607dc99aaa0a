// mosaikon-cli: converts a picture into a C64 charset logo from the command line.
#include "cli/Converter.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const int code = mosaikon::cli::RunCli(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout && code == mosaikon::cli::kExitOk)
        return mosaikon::cli::kExitFileError; // the report could not be written
    return code;
}
