#include "kmz/ChunkDeflater.h"

#include <gtest/gtest.h>

#include "kmz/IsalChunkDeflater.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kmz;

namespace {

// Coordinate-like text, the kind of input the deflater sees.
std::string SampleText(std::size_t bytes, unsigned seed) {
    std::string text;
    unsigned state = seed;
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        text += std::to_string(126 + state % 3) + "." + std::to_string(state % 1000000) + ",37." +
                std::to_string((state >> 8) % 1000000) + "\r\n";
    }
    text.resize(bytes);
    return text;
}

// Inflates a whole raw deflate stream; done is set when the stream had its final block.
std::string Inflate(const std::string& stream, bool& done) {
    z_stream inflater{};
    EXPECT_EQ(inflateInit2(&inflater, -MAX_WBITS), Z_OK);
    std::string out;
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    inflater.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    char buffer[1 << 16];
    while (result == Z_OK) {
        inflater.next_out = reinterpret_cast<Bytef*>(buffer);
        inflater.avail_out = sizeof buffer;
        result = inflate(&inflater, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - inflater.avail_out);
        if (result == Z_BUF_ERROR && inflater.avail_in == 0) {
            break;
        }
    }
    done = result == Z_STREAM_END && inflater.avail_in == 0;
    inflateEnd(&inflater);
    return out;
}

std::uint32_t Crc(const std::string& text) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

// Deflates each text as one chunk, as workers do, and joins the pieces in order.
template <typename Deflater>
std::string DeflateJoined(const std::vector<std::string>& texts, int level) {
    Deflater deflater(level);
    std::string stream;
    engine::CByteBuffer out;
    for (const std::string& text : texts) {
        EXPECT_TRUE(deflater.Deflate(text, out));
        stream += out.View();
    }
    return stream;
}

struct Library {
    const char* name;
    std::string (*deflateJoined)(const std::vector<std::string>&, int);
    std::vector<int> levels;
};
const std::vector<Library> kLibraries = {
    {"zlib", DeflateJoined<CChunkDeflater>, {1, 6}},
    {"ISA-L", DeflateJoined<CIsalChunkDeflater>, {0, 1, 2, 3}},
};

TEST(ChunkDeflater, ChunksConcatenateIntoOneStreamWithTheWholesCrc) {
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> splits = {
        {"one chunk", {5000}},
        {"empty document", {0}},
        {"empty chunks among others", {0, 3000, 0, 70000, 0}},
        {"many chunks", std::vector<std::size_t>(20, 50000)},
    };
    for (const auto& [name, sizes] : splits) {
        std::vector<std::string> texts;
        std::string whole;
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            texts.push_back(SampleText(sizes[i], static_cast<unsigned>(i)));
            crc = CombineCrc(crc, Crc32(texts.back()), texts.back().size());
            whole += texts.back();
        }
        EXPECT_EQ(crc, Crc(whole)) << name;
        for (const std::string& text : texts) {
            EXPECT_EQ(IsalCrc32(text), Crc32(text)) << name;
        }
        for (const Library& library : kLibraries) {
            for (const int level : library.levels) {
                SCOPED_TRACE(std::string(name) + ", " + library.name + " level " +
                             std::to_string(level));
                const std::string stream = library.deflateJoined(texts, level);
                bool done = true;
                EXPECT_EQ(Inflate(stream, done), whole);
                EXPECT_FALSE(done) << "a flushed chunk left the stream open";
                EXPECT_EQ(Inflate(stream + std::string(kDeflateFinalBlock), done), whole);
                EXPECT_TRUE(done);
            }
        }
    }
}

// Workers each compress their own chunks; the pieces still join in order.
TEST(ConcurrentChunkDeflater, ChunksCompressedOnSeveralThreadsJoinInOrder) {
    constexpr int kChunks = 24;
    constexpr int kThreads = 4;
    std::vector<std::string> texts;
    for (int i = 0; i < kChunks; ++i) {
        texts.push_back(SampleText(20000 + 1000 * i, static_cast<unsigned>(i)));
    }
    std::vector<engine::CByteBuffer> pieces(kChunks);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            CIsalChunkDeflater deflater(1);
            for (int i = t; i < kChunks; i += kThreads) {
                EXPECT_TRUE(deflater.Deflate(texts[i], pieces[i]));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::string whole;
    std::string stream;
    for (int i = 0; i < kChunks; ++i) {
        whole += texts[i];
        stream += pieces[i].View();
    }
    bool done = false;
    EXPECT_EQ(Inflate(stream + std::string(kDeflateFinalBlock), done), whole);
    EXPECT_TRUE(done);
}

}  // namespace
