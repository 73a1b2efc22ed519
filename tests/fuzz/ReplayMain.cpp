// The main of a fuzz target without libFuzzer: feeds it every file of its corpus, then every
// file given and every file of every folder given, each as one input. A broken property or a
// sanitizer report ends the program, so that CTest sees the input that broke it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/PrivateNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target may prepare itself once, as under libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The files of each path, a folder's in name order, so that every run replays alike.
std::vector<fs::path> Inputs(const std::vector<fs::path>& paths)
{
    std::vector<fs::path> inputs;
    for (const fs::path& path : paths) {
        if (!fs::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    // Like every test, inside a network of its own, whatever the target does.
    const std::string error = test_support::EnterPrivateNetwork();
    if (!error.empty()) {
        std::fprintf(stderr, "FATAL: no private network namespace could be made (%s).\n", error.c_str());
        return 1;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> paths = {VANTIX_FUZZ_CORPUS};
    paths.insert(paths.end(), argv + 1, argv + argc);
    const std::vector<fs::path> inputs = Inputs(paths);
    if (inputs.empty()) {
        std::fprintf(stderr, "FATAL: nothing to replay in %s\n", VANTIX_FUZZ_CORPUS);
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::fprintf(stderr, "replaying %s\n", input.c_str());
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "FATAL: cannot read %s\n", input.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
