#pragma once
// The output sink extension point: the one place the ordered writer hands encoded chunks to,
// in document order, on the writer thread. Every sink writes through COutputFile, so a
// document appears at its path only once complete.

#include <memory>
#include <string>
#include <vector>

#include "engine/ChunkEncoder.h"

namespace engine {

class IOutputSink {
public:
    virtual ~IOutputSink() = default;
    // False when path cannot be written; nothing has then been created or changed.
    virtual bool Open(const std::string& path) = 0;
    // False once anything failed; the writer then stops and abandons the output.
    virtual bool Write(const EncodedChunk& chunk) = 0;
    // Consecutive chunks, as Write takes them one by one; a sink may put them out at once.
    virtual bool WriteBatch(const std::vector<const EncodedChunk*>& chunks) {
        for (const EncodedChunk* chunk : chunks) {
            if (!Write(*chunk)) {
                return false;
            }
        }
        return true;
    }
    // After the last chunk: completes the document (a container's directory, say) and puts
    // it in place. False on any failure, after which nothing is left.
    virtual bool Commit() = 0;
    // Drops everything written; an existing target is as it was.
    virtual void Abandon() = 0;
    // Why the last Open, Write or Commit failed, as an errno value; 0 when nothing tells.
    virtual int Error() const { return 0; }
};

// Makes the sink of one conversion; called on the thread that starts it.
class IOutputSinkFactory {
public:
    virtual ~IOutputSinkFactory() = default;
    virtual std::unique_ptr<IOutputSink> NewSink() = 0;
};

}  // namespace engine
