#include "kmz/ChunkDeflater.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

struct Split {
    const char* name;
    std::vector<std::size_t> sizes;
    bool lastFinishes;  // otherwise the stream is ended with the empty final block
};

TEST(ChunkDeflater, ChunksConcatenateIntoOneStreamWithTheWholesCrc) {
    const std::vector<Split> splits = {
        {"one chunk", {5000}, true},
        {"one chunk, ended apart", {5000}, false},
        {"empty document", {0}, true},
        {"empty chunks among others", {0, 3000, 0, 70000, 0}, true},
        {"many chunks", std::vector<std::size_t>(20, 50000), true},
        {"many chunks, ended apart", std::vector<std::size_t>(20, 50000), false},
    };
    for (const Split& split : splits) {
        for (const int level : {1, 6}) {
            CChunkDeflater deflater(level);
            std::string whole;
            std::string stream;
            std::uint32_t crc = 0;
            for (std::size_t i = 0; i < split.sizes.size(); ++i) {
                const std::string text = SampleText(split.sizes[i], static_cast<unsigned>(i));
                const bool finishes = split.lastFinishes && i + 1 == split.sizes.size();
                DeflatedChunk chunk;
                ASSERT_TRUE(
                    deflater.Deflate(text, finishes ? ChunkEnd::Finish : ChunkEnd::Flush, chunk));
                EXPECT_EQ(chunk.length, text.size());
                EXPECT_EQ(chunk.crc, Crc(text));
                EXPECT_EQ(chunk.last, finishes);
                crc = CombineCrc(crc, chunk.crc, chunk.length);
                whole += text;
                stream += chunk.bytes;
            }
            if (!split.lastFinishes) {
                stream += kDeflateFinalBlock;
            }
            bool done = false;
            EXPECT_EQ(Inflate(stream, done), whole) << split.name << ", level " << level;
            EXPECT_TRUE(done) << split.name << ", level " << level;
            EXPECT_EQ(crc, Crc(whole)) << split.name;
        }
    }
}

// A flushed chunk leaves the stream open: without its end the inflater asks for more.
TEST(ChunkDeflater, FlushedChunkDoesNotEndTheStream) {
    CChunkDeflater deflater(1);
    DeflatedChunk chunk;
    ASSERT_TRUE(deflater.Deflate(SampleText(1000, 1), ChunkEnd::Flush, chunk));
    bool done = true;
    EXPECT_EQ(Inflate(chunk.bytes, done), SampleText(1000, 1));
    EXPECT_FALSE(done);
}

// Workers each compress their own chunks; the pieces still join in order.
TEST(ConcurrentChunkDeflater, ChunksCompressedOnSeveralThreadsJoinInOrder) {
    constexpr int kChunks = 24;
    constexpr int kThreads = 4;
    std::vector<std::string> texts;
    for (int i = 0; i < kChunks; ++i) {
        texts.push_back(SampleText(20000 + 1000 * i, static_cast<unsigned>(i)));
    }
    std::vector<DeflatedChunk> chunks(kChunks);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            CChunkDeflater deflater(1);
            for (int i = t; i < kChunks; i += kThreads) {
                const ChunkEnd end = i + 1 == kChunks ? ChunkEnd::Finish : ChunkEnd::Flush;
                EXPECT_TRUE(deflater.Deflate(texts[i], end, chunks[i]));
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
        stream += chunks[i].bytes;
    }
    bool done = false;
    EXPECT_EQ(Inflate(stream, done), whole);
    EXPECT_TRUE(done);
}

}  // namespace
