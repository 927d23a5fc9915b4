#pragma once

// The program opens files by path: each input goes to a file of its own fuzzer, written over for
// every input, so that the fuzzers drive the very read an open makes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline const std::string& fuzzInputPath(const char* name)
{
    static const std::string path = [name] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(::getpid()));
        return file.string();
    }();
    return path;
}

// A write that fails stops the run: every later input would read something else.
inline const std::string& writeFuzzInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string& path = fuzzInputPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    if (!out)
        std::abort();
    return path;
}
