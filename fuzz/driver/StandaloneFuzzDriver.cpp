// Runs a libFuzzer-style target without libFuzzer: every file of the seed corpus, then deterministic mutations of
// them (bit flips, truncations, byte insertions and splices), so a plain gcc build still fuzzes briefly in CTest.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Reads each regular file directly in the folder, without descending. If the folder can't be
// opened, the error code overload gives an end iterator instead of throwing, and the result is
// empty.
std::vector<std::vector<uint8_t>> readCorpus(const std::filesystem::path& dir) {
    std::vector<std::vector<uint8_t>> inputs;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting ties each run number to the same seed file.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// Applies one to four edits to a copy of the seed, each working on the result of the one before.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, const std::vector<uint8_t>& other, std::mt19937& rng) {
    std::vector<uint8_t> out = seed;
    // Gives an index from 0 to n - 1. For n == 0 it answers 0, because n - 1 would wrap round to
    // the largest size_t.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int edits = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < edits; ++i) {
        switch (pick(5)) {
        case 0: // flip a bit
            if (!out.empty()) {
                out[pick(out.size())] ^= static_cast<uint8_t>(1u << pick(8));
            }
            break;
        case 1: // truncate
            out.resize(pick(out.size() + 1));
            break;
        case 2: // insert a byte that often matters to text formats
        {
            static const uint8_t interesting[] = {'<', '>', '/', '"', '\n', '|', ',', '{', '}', 0, 0xff, 0xe4};
            out.insert(out.begin() + static_cast<long>(pick(out.size() + 1)), interesting[pick(sizeof interesting)]);
            break;
        }
        case 3: // splice in a piece of another input
            if (!other.empty()) {
                // The length is drawn after the start and limited by what remains: with 10 bytes
                // and from = 7, at most 3 are taken.
                size_t from = pick(other.size()), length = 1 + pick(std::min<size_t>(64, other.size() - from));
                out.insert(out.begin() + static_cast<long>(pick(out.size() + 1)),
                           other.begin() + static_cast<long>(from), other.begin() + static_cast<long>(from + length));
            }
            break;
        default: // duplicate a run
            if (!out.empty()) {
                size_t from = pick(out.size()), length = 1 + pick(std::min<size_t>(32, out.size() - from));
                // The run is copied first because a vector must not insert a range of its own
                // elements into itself.
                std::vector<uint8_t> run(out.begin() + static_cast<long>(from),
                                         out.begin() + static_cast<long>(from + length));
                out.insert(out.begin() + static_cast<long>(from), run.begin(), run.end());
            }
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [--runs N]\n", argv[0]);
        return 2;
    }
    long runs = 1000;
    // Stops one short of the end so that a value follows the flag. Text that isn't a number gives
    // 0 runs, leaving just the seeds.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atol(argv[i + 1]);
        }
    }
    std::vector<std::vector<uint8_t>> corpus = readCorpus(argv[1]);
    // One empty input keeps the modulo below from dividing by zero and gives the mutations
    // something to grow from.
    if (corpus.empty()) {
        corpus.emplace_back();
    }
    for (const auto& input : corpus) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // A fixed seed makes a failure repeatable with the same corpus and standard library.
    std::mt19937 rng(12345);
    for (long i = 0; i < runs; ++i) {
        const auto& seed = corpus[static_cast<size_t>(i) % corpus.size()];
        const auto& other = corpus[static_cast<size_t>(rng()) % corpus.size()];
        std::vector<uint8_t> input = mutate(seed, other, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("ran %zu seeds and %ld mutations\n", corpus.size(), runs);
    return 0;
}
