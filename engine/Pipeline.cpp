#include "engine/Pipeline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ErrorText.h"
#include "pool/OrderedPool.h"

namespace engine {

namespace {

// The writer gathers chunks until it can hand the sink this many bytes at once: a write call
// costs the one thread that cannot be shared, and so does waking it.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

class CPipeline {
public:
    CPipeline(CChunkReader& reader, std::vector<std::unique_ptr<CChunkWorker>>& workers,
              IOutputSink& sink, CByteBudget& budget)
        : m_reader(reader), m_workers(workers), m_sink(sink), m_budget(budget) {}

    // The pool runs the reader on a thread of its own and the workers on theirs; where they
    // cannot be started it runs on those that could, down to the calling thread.
    PipelineRun Run(std::size_t chunksInFlight, const ChunkWrittenFn& written) {
        pool::OrderedSteps<Chunk> steps;
        steps.read = [this](Chunk& chunk, std::uint64_t index) { return Read(chunk, index); };
        steps.work = [this](Chunk& chunk, std::uint64_t, unsigned worker) {
            Process(*m_workers[worker], chunk);
            Settle(chunk);
        };
        steps.interrupt = [this] {
            m_stop.store(true);
            m_budget.Wake();
        };
        const std::size_t window = std::max<std::size_t>(chunksInFlight, 2);
        Guarded([&] {
            pool::COrderedPool<Chunk> chunks({window, static_cast<unsigned>(m_workers.size())},
                                             std::move(steps));
            WriteAll(chunks, window / 2, written);
        });
        // The budget may be shared with other conversions: what chunks left unwritten held
        // goes back.
        m_budget.Release(m_nBudgetHeld.load());
        return m_run;
    }

private:
    // Any failure, an allocation say, ends the whole run instead of the process.
    template <typename Body>
    void Guarded(Body body) {
        try {
            body();
        } catch (const std::bad_alloc&) {
            Fail(PipelineResult::Failed, ErrorText(ENOMEM));
        } catch (const std::exception& e) {
            Fail(PipelineResult::Failed, e.what());
        } catch (...) {
            Fail(PipelineResult::Failed, "unexpected failure");
        }
    }

    void Fail(PipelineResult result, const std::string& reason) {
        std::lock_guard lock(m_mutex);
        if (m_run.result == PipelineResult::Written) {
            m_run.result = result;
            m_run.reason = reason;
        }
    }

    // Item 0 is the header, then the records' chunks, then the footer: the chunk the reader
    // found nothing for carries it. False after the footer, once reading failed, or stopped.
    bool Read(Chunk& chunk, std::uint64_t index) {
        if (m_bFooterRead) {
            return false;
        }
        chunk.Reset();
        chunk.sequence = index;
        if (index == 0) {
            chunk.kind = ChunkKind::Header;
            chunk.progressBytes = m_reader.ProgressBytes();
            return true;
        }
        chunk.kind = ChunkKind::Records;
        if (!m_reader.Next(chunk)) {
            if (m_reader.Failed()) {
                Fail(PipelineResult::ReadFailed, m_reader.Error());
                return false;
            }
            chunk.kind = ChunkKind::Footer;
            chunk.progressBytes = m_reader.ProgressBytes();
            m_bFooterRead = true;
            return true;
        }
        chunk.progressBytes = m_reader.ProgressBytes();
        const std::uint64_t read = chunk.input.size() + chunk.dbf.size();
        chunk.formattedEstimate = read * m_nExpansion.load(std::memory_order_relaxed) / kPerRead;
        chunk.budgetBytes = read + chunk.formattedEstimate;
        if (!m_budget.Acquire(chunk.budgetBytes, m_stop)) {
            chunk.budgetBytes = 0;
            chunk.formattedEstimate = 0;
            return false;
        }
        m_nBudgetHeld += chunk.budgetBytes;
        return true;
    }

    // What the chunk formatted to counts too, in place of what the reader held for it: chunks
    // of extreme text (300-digit coordinates) then hold up the reader rather than pile up. The
    // next chunks are read with room held for as much again.
    void Settle(Chunk& chunk) {
        // The text, and what it was encoded to where that is another buffer (a KMZ's).
        const std::uint64_t formatted = chunk.formatted.Size() + chunk.encoded.bytes.Size();
        const std::uint64_t held = chunk.formattedEstimate;
        if (formatted > held) {
            m_budget.Charge(formatted - held);
            m_nBudgetHeld += formatted - held;
        } else {
            m_budget.Release(held - formatted);
            m_nBudgetHeld -= held - formatted;
        }
        const std::uint64_t read = chunk.budgetBytes - held;
        chunk.budgetBytes = read + formatted;
        chunk.formattedEstimate = formatted;
        if (read > 0) {
            m_nExpansion.store(formatted * kPerRead / read, std::memory_order_relaxed);
        }
    }

    static void Process(CChunkWorker& worker, Chunk& chunk) {
        worker.Process(
            chunk, ChunkPlace{chunk.kind == ChunkKind::Header, chunk.kind == ChunkKind::Footer});
    }

    // False once the run has failed.
    bool Put(const std::vector<const EncodedChunk*>& batch, const std::vector<Chunk*>& chunks,
             const ChunkWrittenFn& written) {
        if (!m_sink.WriteBatch(batch)) {
            Fail(PipelineResult::WriteFailed, {});
            return false;
        }
        for (const Chunk* chunk : chunks) {
            m_run.failedVertices += chunk->failedVertices;
            m_run.untransformedRecords += chunk->untransformedRecords;
            if (written) {
                written(chunk->progressBytes);
            }
        }
        return true;
    }

    // Hands the chunks to the sink in order, as many at once as make kWriteBytes (at most
    // maxBatch, so that the reader and the workers keep half the window). A chunk gives its
    // budget back as it joins the batch: the reader must never wait for what the writer holds
    // while the writer waits for the reader, and the batch itself is bounded.
    void WriteAll(pool::COrderedPool<Chunk>& chunks, std::size_t maxBatch,
                  const ChunkWrittenFn& written) {
        std::vector<Chunk*> batch;
        std::vector<const EncodedChunk*> encoded;
        bool last = false;
        while (!last) {
            batch.clear();
            encoded.clear();
            std::size_t bytes = 0;
            while (Chunk* chunk = chunks.Next()) {
                m_nBudgetHeld -= chunk->budgetBytes;
                m_budget.Release(chunk->budgetBytes);
                chunk->budgetBytes = 0;
                batch.push_back(chunk);
                encoded.push_back(&chunk->encoded);
                bytes += chunk->encoded.bytes.Size();
                last = chunk->kind == ChunkKind::Footer;
                if (last || bytes >= kWriteBytes || batch.size() >= maxBatch) {
                    break;
                }
            }
            if (batch.empty() || !Put(encoded, batch, written)) {
                return;
            }
            for (Chunk* chunk : batch) {
                // A written chunk gives back what an extreme one grew now, not when it is
                // next read into: in a pool of many, that may be never.
                chunk->Reset();
                chunks.Done();
            }
        }
    }

    CChunkReader& m_reader;
    std::vector<std::unique_ptr<CChunkWorker>>& m_workers;
    IOutputSink& m_sink;
    CByteBudget& m_budget;
    std::atomic<bool> m_stop{false};  // raised when the pool stops, for the budget's waiter
    std::atomic<std::uint64_t> m_nBudgetHeld{0};
    // What the last chunk formatted to per byte read, in 1/kPerRead: a guess at the next, to
    // hold budget for. Until a chunk is formatted, the most any text grows to (a coordinate of
    // 16 bytes to 310 characters): the first chunks cannot together outgrow the budget.
    static constexpr std::uint64_t kPerRead = 16;
    std::atomic<std::uint64_t> m_nExpansion{40 * kPerRead};
    bool m_bFooterRead = false;  // the reader's own
    std::mutex m_mutex;
    PipelineRun m_run;
};

}  // namespace

PipelineRun RunPipeline(CChunkReader& reader, std::vector<std::unique_ptr<CChunkWorker>>& workers,
                        IOutputSink& sink, std::size_t chunksInFlight, CByteBudget& budget,
                        const ChunkWrittenFn& written) {
    CPipeline pipeline(reader, workers, sink, budget);
    return pipeline.Run(chunksInFlight, written);
}

}  // namespace engine
