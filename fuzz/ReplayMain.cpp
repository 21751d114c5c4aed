// Stand-alone driver for the fuzz targets when libFuzzer is not used: replays every file given (or every file
// in a given folder) and, for each, its truncations and a fixed series of byte mutations.
// Deterministic, so a failure found here replays the same way.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const std::string& bytes) {
    // A copy of exactly the input's size, so reading past the end is visible to the sanitizers.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

// Truncations tried of one seed: every one of a small seed; of a large one the first and last few thousand
// and evenly spaced ones between, so that large seeds replay in time linear in their size.
constexpr std::size_t kEveryTruncationUpTo = 4096;

void Replay(const std::string& seed) {
    Run(seed);
    const std::size_t n = seed.size();
    const std::size_t stride = n <= kEveryTruncationUpTo ? 1 : n / 256;
    for (std::size_t cut = 0; cut < n; ++cut) {
        const bool edge = cut < kEveryTruncationUpTo / 2 || n - cut <= kEveryTruncationUpTo / 2;
        if (edge || cut % stride == 0) Run(seed.substr(0, cut));
    }
    std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(seed.size());
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 300 && !seed.empty(); ++round) {
        std::string m = seed;
        int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = next() % m.size();
            switch (next() % 4) {
            case 0:
                m[at] = static_cast<char>(next());
                break;
            case 1:
                m[at] = static_cast<char>(0xFF);
                break;
            case 2:
                m.insert(at, 1, static_cast<char>(next()));
                break;
            default:
                m.erase(at, 1);
                break;
            }
            if (m.empty()) break;
        }
        Run(m);
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(p)) {
                if (!entry.is_regular_file()) continue;
                Replay(ReadFile(entry.path()));
                ++files;
            }
        } else {
            Replay(ReadFile(p));
            ++files;
        }
    }
    std::printf("replayed %d seed file(s)\n", files);
    return 0;
}
