#include "engine/Pipeline.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace engine {

namespace {

class CPipeline {
public:
    CPipeline(CChunkReader& reader, IOutputSink& sink, std::size_t chunksInFlight,
              CByteBudget& budget)
        : m_reader(reader), m_sink(sink), m_budget(budget) {
        for (std::size_t i = 0; i < std::max<std::size_t>(chunksInFlight, 2); ++i) {
            m_chunks.push_back(std::make_unique<Chunk>());
            m_free.push_back(m_chunks.back().get());
        }
    }

    PipelineRun Run(std::vector<std::unique_ptr<CChunkWorker>>& workers,
                    const ChunkWrittenFn& written) {
        std::vector<std::thread> threads;
        threads.emplace_back([this] { Guarded([this] { ReadAll(); }); });
        for (auto& worker : workers) {
            threads.emplace_back([this, w = worker.get()] { Guarded([this, w] { WorkOn(*w); }); });
        }
        Guarded([this, &written] { WriteAll(written); });
        Stop();
        for (std::thread& thread : threads) {
            thread.join();
        }
        // The budget may be shared with other conversions: what chunks left unwritten held
        // goes back.
        m_budget.Release(m_nBudgetHeld.load());
        return m_run;
    }

private:
    // Any failure in a thread, an allocation say, ends the whole run instead of the process.
    template <typename Body>
    void Guarded(Body body) {
        try {
            body();
        } catch (const std::exception& e) {
            Fail(PipelineResult::ReadFailed, e.what());
        } catch (...) {
            Fail(PipelineResult::ReadFailed, "unexpected failure");
        }
    }

    void Fail(PipelineResult result, const std::string& reason) {
        std::lock_guard lock(m_mutex);
        if (m_run.result == PipelineResult::Written) {
            m_run.result = result;
            m_run.reason = reason;
        }
        StopLocked();
    }

    void Stop() {
        std::lock_guard lock(m_mutex);
        StopLocked();
    }

    void StopLocked() {
        m_bStopped = true;
        m_stop.store(true);
        m_budget.Wake();
        m_freed.notify_all();
        m_queued.notify_all();
        m_finished.notify_all();
    }

    // Null once the run is stopping.
    Chunk* TakeFree() {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [this] { return m_bStopped || !m_free.empty(); });
        if (m_bStopped) {
            return nullptr;
        }
        Chunk* chunk = m_free.front();
        m_free.pop_front();
        return chunk;
    }

    void Queue(Chunk* chunk) {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(chunk);
        m_queued.notify_one();
    }

    void ReadAll() {
        std::uint64_t sequence = 0;
        auto next = [&](ChunkKind kind) {
            Chunk* chunk = TakeFree();
            if (chunk != nullptr) {
                chunk->Reset();
                chunk->kind = kind;
                chunk->sequence = sequence++;
            }
            return chunk;
        };
        Chunk* chunk = next(ChunkKind::Header);
        if (chunk == nullptr) {
            return;
        }
        Queue(chunk);
        while ((chunk = next(ChunkKind::Records)) != nullptr) {
            if (!m_reader.Next(*chunk)) {
                break;
            }
            chunk->progressBytes = m_reader.ProgressBytes();
            chunk->budgetBytes = chunk->input.size() + chunk->dbf.size();
            if (!m_budget.Acquire(chunk->budgetBytes, m_stop)) {
                return;
            }
            m_nBudgetHeld += chunk->budgetBytes;
            Queue(chunk);
        }
        if (chunk == nullptr) {
            return;
        }
        if (m_reader.Failed()) {
            Fail(PipelineResult::ReadFailed, m_reader.Error());
            return;
        }
        // The chunk the reader found nothing for carries the footer.
        chunk->kind = ChunkKind::Footer;
        chunk->progressBytes = m_reader.ProgressBytes();
        std::lock_guard lock(m_mutex);
        m_nChunkCount = sequence;
        m_queue.push_back(chunk);
        m_queued.notify_one();
    }

    void WorkOn(CChunkWorker& worker) {
        while (true) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_queued.wait(lock, [this] { return m_bStopped || !m_queue.empty(); });
                if (m_bStopped) {
                    return;
                }
                chunk = m_queue.front();
                m_queue.pop_front();
            }
            worker.Process(*chunk, ChunkPlace{chunk->kind == ChunkKind::Header,
                                              chunk->kind == ChunkKind::Footer});
            std::lock_guard lock(m_mutex);
            m_done.emplace(chunk->sequence, chunk);
            // Only the chunk the writer waits for wakes it: the others it finds when it comes
            // to them, and waking it for each would cost the one thread that cannot be shared.
            if (chunk->sequence == m_nAwaited) {
                m_finished.notify_one();
            }
        }
    }

    void WriteAll(const ChunkWrittenFn& written) {
        for (std::uint64_t sequence = 0;; ++sequence) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_nAwaited = sequence;
                m_finished.wait(lock, [&] {
                    return m_bStopped || m_done.count(sequence) != 0 || sequence == m_nChunkCount;
                });
                if (m_bStopped || sequence == m_nChunkCount) {
                    return;
                }
                chunk = m_done.extract(sequence).mapped();
            }
            if (!m_sink.Write(chunk->encoded)) {
                Fail(PipelineResult::WriteFailed, {});
                return;
            }
            m_run.failedVertices += chunk->failedVertices;
            m_run.untransformedRecords += chunk->untransformedRecords;
            const bool last = chunk->kind == ChunkKind::Footer;
            m_nBudgetHeld -= chunk->budgetBytes;
            m_budget.Release(chunk->budgetBytes);
            chunk->budgetBytes = 0;
            if (written) {
                written(chunk->progressBytes);
            }
            // A written chunk gives back what an extreme one grew now, not when it is next
            // read into: in a pool of many, that may be never.
            chunk->Reset();
            std::lock_guard lock(m_mutex);
            m_free.push_back(chunk);
            m_freed.notify_one();
            if (last) {
                return;
            }
        }
    }

    CChunkReader& m_reader;
    IOutputSink& m_sink;
    CByteBudget& m_budget;
    std::atomic<bool> m_stop{false};  // m_bStopped, for the budget's waiter
    std::atomic<std::uint64_t> m_nBudgetHeld{0};
    std::vector<std::unique_ptr<Chunk>> m_chunks;

    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<Chunk*> m_free;
    std::deque<Chunk*> m_queue;
    std::map<std::uint64_t, Chunk*> m_done;
    std::uint64_t m_nChunkCount = UINT64_MAX;  // known once the reader is done
    std::uint64_t m_nAwaited = 0;              // the chunk the writer waits for
    bool m_bStopped = false;
    PipelineRun m_run;
};

}  // namespace

PipelineRun RunPipeline(CChunkReader& reader, std::vector<std::unique_ptr<CChunkWorker>>& workers,
                        IOutputSink& sink, std::size_t chunksInFlight, CByteBudget& budget,
                        const ChunkWrittenFn& written) {
    CPipeline pipeline(reader, sink, chunksInFlight, budget);
    return pipeline.Run(workers, written);
}

}  // namespace engine
