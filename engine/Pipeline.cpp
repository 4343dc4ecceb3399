#include "engine/Pipeline.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ErrorText.h"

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

    // A thread that cannot be started (a limit on processes or tasks) leaves its work to the
    // others: without a reader everything runs on the calling thread, without a worker the
    // writer formats each chunk itself.
    PipelineRun Run(std::vector<std::unique_ptr<CChunkWorker>>& workers,
                    const ChunkWrittenFn& written) {
        std::vector<std::thread> threads;
        if (!TryStart(threads, [this] { Guarded([this] { ReadAll(); }); })) {
            Guarded([this, &workers, &written] { RunAlone(*workers.front(), written); });
            return m_run;
        }
        for (auto& worker : workers) {
            if (!TryStart(threads,
                          [this, w = worker.get()] { Guarded([this, w] { WorkOn(*w); }); })) {
                break;
            }
        }
        CChunkWorker* formatsItself = threads.size() == 1 ? workers.front().get() : nullptr;
        Guarded([this, &written, formatsItself] { WriteAll(written, formatsItself); });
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
    template <typename Body>
    static bool TryStart(std::vector<std::thread>& threads, Body body) {
        try {
            threads.emplace_back(std::move(body));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Any failure in a thread, an allocation say, ends the whole run instead of the process.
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
            Process(worker, *chunk);
            std::lock_guard lock(m_mutex);
            m_done.emplace(chunk->sequence, chunk);
            // Only the chunk the writer waits for wakes it: the others it finds when it comes
            // to them, and waking it for each would cost the one thread that cannot be shared.
            if (chunk->sequence == m_nAwaited) {
                m_finished.notify_one();
            }
        }
    }

    // The reader queues the chunks in sequence, so a writer that formats them itself takes
    // them from the queue in the order it writes them.
    Chunk* NextToWrite(std::uint64_t sequence, CChunkWorker* formatsItself) {
        std::unique_lock lock(m_mutex);
        if (formatsItself != nullptr) {
            m_queued.wait(lock, [this] { return m_bStopped || !m_queue.empty(); });
            if (m_bStopped) {
                return nullptr;
            }
            Chunk* chunk = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            Process(*formatsItself, *chunk);
            return chunk;
        }
        m_nAwaited = sequence;
        m_finished.wait(lock, [&] {
            return m_bStopped || m_done.count(sequence) != 0 || sequence == m_nChunkCount;
        });
        if (m_bStopped || sequence == m_nChunkCount) {
            return nullptr;
        }
        return m_done.extract(sequence).mapped();
    }

    static void Process(CChunkWorker& worker, Chunk& chunk) {
        worker.Process(
            chunk, ChunkPlace{chunk.kind == ChunkKind::Header, chunk.kind == ChunkKind::Footer});
    }

    // False once the run has failed.
    bool Put(const Chunk& chunk, const ChunkWrittenFn& written) {
        if (!m_sink.Write(chunk.encoded)) {
            Fail(PipelineResult::WriteFailed, {});
            return false;
        }
        m_run.failedVertices += chunk.failedVertices;
        m_run.untransformedRecords += chunk.untransformedRecords;
        if (written) {
            written(chunk.progressBytes);
        }
        return true;
    }

    void WriteAll(const ChunkWrittenFn& written, CChunkWorker* formatsItself) {
        for (std::uint64_t sequence = 0;; ++sequence) {
            Chunk* chunk = NextToWrite(sequence, formatsItself);
            if (chunk == nullptr || !Put(*chunk, written)) {
                return;
            }
            const bool last = chunk->kind == ChunkKind::Footer;
            m_nBudgetHeld -= chunk->budgetBytes;
            m_budget.Release(chunk->budgetBytes);
            chunk->budgetBytes = 0;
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

    // Reads, formats and writes one chunk after the other, as the threads would.
    void RunAlone(CChunkWorker& worker, const ChunkWrittenFn& written) {
        Chunk& chunk = *m_chunks.front();
        auto pass = [&](ChunkKind kind) {
            chunk.kind = kind;
            chunk.progressBytes = m_reader.ProgressBytes();
            Process(worker, chunk);
            return Put(chunk, written);
        };
        chunk.Reset();
        if (!pass(ChunkKind::Header)) {
            return;
        }
        while (true) {
            chunk.Reset();
            chunk.kind = ChunkKind::Records;
            if (!m_reader.Next(chunk)) {
                break;
            }
            if (!pass(ChunkKind::Records)) {
                return;
            }
        }
        if (m_reader.Failed()) {
            Fail(PipelineResult::ReadFailed, m_reader.Error());
            return;
        }
        pass(ChunkKind::Footer);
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
