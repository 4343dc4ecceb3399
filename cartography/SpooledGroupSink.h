#pragma once
// What the sinks of a document with folders share: the header and the groups the folder
// cursor lets through go out as they come, each after the folders' text before it; the
// others wait in an unnamed spool file until the commit, which hands every piece out in the
// document's order. A sink over this says how its output takes the pieces.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cartography/FolderCursor.h"
#include "cartography/GroupFrame.h"
#include "engine/OutputSink.h"

namespace cartography {

class CCartography;

class CSpooledGroupSink : public engine::IOutputSink {
public:
    // cartography: whose styling tells the folders once prepared (borrowed).
    explicit CSpooledGroupSink(const CCartography& cartography) : m_cartography(cartography) {}
    ~CSpooledGroupSink() override;
    CSpooledGroupSink(const CSpooledGroupSink&) = delete;
    CSpooledGroupSink& operator=(const CSpooledGroupSink&) = delete;

    bool Open(const std::string& path) final;
    bool Write(const engine::EncodedChunk& chunk) final;
    bool Commit() final;
    void Abandon() final;
    int Error() const final { return m_nError != 0 ? m_nError : TargetError(); }

protected:
    // The output under the spool.
    virtual bool OpenTarget(const std::string& path) = 0;
    virtual bool CommitTarget() = 0;
    virtual void AbandonTarget() = 0;
    virtual int TargetError() const = 0;

    // While the chunks come: a group's bytes, or the folders' text, that go out now.
    virtual bool PassFrame(const GroupFrame& frame, std::string_view encoded) = 0;
    virtual bool PassText(std::string_view text) = 0;

    // At the commit, the rest of the document in its order, between these two.
    virtual bool BeginPlacing() { return true; }
    virtual bool PlaceText(std::string_view text) = 0;
    // A group's bytes that waited, at spoolOffset of the spool.
    virtual bool PlaceSpooled(const GroupFrame& frame, std::uint64_t spoolOffset) = 0;
    virtual bool EndPlacing() = 0;

    int SpoolDescriptor() const { return ::fileno(m_pSpool); }
    // Why the sink failed, as an errno value, where the output does not tell.
    void SetError(int error) { m_nError = error; }

private:
    struct Segment {
        std::uint64_t offset;
        GroupFrame frame;
    };

    bool Keep(const GroupFrame& frame, std::string_view encoded);
    bool Spool(const GroupFrame& frame, std::string_view encoded);
    // Places the group's segments, once: a group placed is forgotten.
    bool PlaceGroup(std::uint32_t group);
    bool Fail();
    void CloseSpool();

    const CCartography& m_cartography;
    std::optional<CFolderCursor> m_cursor;
    std::FILE* m_pSpool = nullptr;
    std::uint64_t m_nSpoolSize = 0;
    std::unordered_map<std::uint32_t, std::vector<Segment>> m_segments;
    std::vector<std::uint32_t> m_order;  // groups in the order first seen
    int m_nError = 0;
};

}  // namespace cartography
