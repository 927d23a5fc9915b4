#pragma once

// The program opens files by path: each input goes to a file of its own fuzzer, written over for
// every input, so that the fuzzers drive the very read an open makes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

inline std::string& fuzzInputPath()
{
    static std::string path;
    return path;
}

// From the fuzzer's initialisation: the file of this process, removed when it ends (the path is
// made before the removal is registered, so it outlives it).
inline void startFuzzInput(const char* name)
{
    fuzzInputPath() =
        (std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(::getpid()))).string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(fuzzInputPath(), ignored);
    });
}

// A write that fails stops the run: every later input would read something else.
inline const std::string& writeFuzzInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzzInputPath();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    if (!out)
        std::abort();
    return path;
}
