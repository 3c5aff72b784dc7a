#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vtr::fuzz {

// A folder of this process's own, removed at exit, holding the one file that the code
// under test reads: each input is written there before the call.
class ScratchFile
{
public:
    explicit ScratchFile(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() /
                  ("vtr-fuzz-" + std::to_string(::getpid()))),
          file_(folder_ / name)
    {
        std::filesystem::create_directories(folder_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream(file_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return file_;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

} // namespace vtr::fuzz
