// Replays the kept inputs of a fuzz target in the normal build, so a fault found once
// stays found. Each argument is a file or a folder of files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::set<fs::path> inputsIn(const fs::path& where)
{
    if (!fs::is_directory(where))
        return {where};
    std::set<fs::path> files; // sorted, so a failure names the same input on every run
    for (const fs::directory_entry& entry : fs::directory_iterator(where))
        if (entry.is_regular_file())
            files.insert(entry.path());
    return files;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t replayed = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            for (const fs::path& file : inputsIn(argv[i])) {
                const std::vector<std::uint8_t> bytes = bytesOf(file);
                std::cout << file.filename().string() << '\n' << std::flush;
                LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                ++replayed;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cout << replayed << " inputs replayed\n";
    // An empty corpus would pass without testing anything.
    return replayed > 0 ? 0 : 1;
}
