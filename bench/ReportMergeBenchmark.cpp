// Writes synthetic shard outputs for timing "tonaro-cli report": ROWS file lines spread over SHARDS files,
// each file in collection order with its run line first, as "scan --shard K/N --jsonl" writes them.
// Usage: ReportMergeBenchmark FOLDER [ROWS] [SHARDS] (default 1000000 rows in 100 files).

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Zero-padded numbers of one width sort the same way in byte order and in natural order, so the global
// index order is the collection order.
std::string padded(long value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(width) - std::min<size_t>(text.size(), static_cast<size_t>(width)),
                       '0') +
           text;
}

// A row of one of six kinds, so that the report has rows of several ranks, failed and silent ones included.
json fileLine(long index, const fs::path& root, long shard, long shards) {
    const std::string relative = "Artista " + padded(index / 1000, 4) + "/Disco " +
                                 padded(index / 20 % 50, 2) + "/" + padded(index % 20, 2) + " Pista número " +
                                 std::to_string(index % 20) + ".flac";
    json line{{"format", 1},
              {"kind", "file"},
              {"file", (root / relative).string()},
              {"root", root.string()},
              {"relativePath", relative},
              {"shard", {{"index", shard}, {"count", shards}}},
              {"outcome", "analyzed"},
              {"info",
               {{"codecName", "flac"},
                {"bitrate", 900000 + index % 1000},
                {"sampleRate", 44100.0},
                {"bitsPerSample", 16},
                {"channelCount", 2},
                {"frameCount", 10584000},
                {"streamIndex", 0},
                {"streamCount", 1},
                {"isLossless", true},
                {"duration", 240.0}}},
              {"error", nullptr}};
    json verdict;
    switch (index % 6) {
    case 0:
    case 1:
        verdict = {{"case", "lossless"}};
        break;
    case 2:
        verdict = {{"case", "fakeLossless"}, {"source", "standard"}};
        break;
    case 3:
        verdict = {{"case", "upsampled"}, {"fromSampleRate", 32000.0}};
        break;
    case 4:
        line["quality"] = nullptr;
        return line;
    default:
        line["outcome"] = "failed";
        line["info"] = nullptr;
        line["quality"] = nullptr;
        line["error"] = {{"case", "decodingFailed"},
                         {"message", "No se pudo decodificar el audio: el archivo está cortado"}};
        return line;
    }
    line["quality"] = {{"verdict", verdict},
                       {"confidence", "high"},
                       {"cutoffFrequency", 16012.5 + index % 7},
                       {"cutoffSteepness", 41.25},
                       {"effectiveBitDepth", 16},
                       {"declaredBitDepth", 16},
                       {"declaredBitrate", 900000},
                       {"codecName", "flac"},
                       {"sampleRate", 44100.0},
                       {"spectralHoleRatio", 0.0125 * (index % 9)},
                       {"isSuspicious", index % 6 == 2 || index % 6 == 3},
                       {"hasPaddedBits", false}};
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Usage: ReportMergeBenchmark FOLDER [ROWS] [SHARDS]\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const long rows = argc > 2 ? std::stol(argv[2]) : 1'000'000;
    const long shards = argc > 3 ? std::stol(argv[3]) : 100;
    const fs::path root = "/srv/archivo";
    fs::create_directories(folder);
    std::vector<std::unique_ptr<std::ofstream>> outputs;
    for (long shard = 1; shard <= shards; ++shard) {
        outputs.push_back(
            std::make_unique<std::ofstream>(folder / ("parte-" + std::to_string(shard) + ".jsonl")));
        const long files = rows / shards + (shard <= rows % shards ? 1 : 0);
        *outputs.back() << json{{"format", 1},
                                {"kind", "scan"},
                                {"shard", {{"index", shard}, {"count", shards}}},
                                {"hash", "fnv1a64-jump"},
                                {"roots", {root.string()}},
                                {"files", files}}
                               .dump()
                        << "\n";
    }
    for (long index = 0; index < rows; ++index)
        *outputs[static_cast<size_t>(index % shards)]
            << fileLine(index, root, index % shards + 1, shards).dump() << "\n";
    for (auto& output : outputs)
        if (!output->flush())
            return 1;
    std::cout << rows << " rows in " << shards << " files under " << folder.string() << "\n";
    return 0;
}
