#pragma once
// The plain output sink: the encoded chunks, one after the other, in a file written through
// COutputFile.

#include <memory>

#include "engine/OutputSink.h"

namespace engine {

class CFileSinkFactory final : public IOutputSinkFactory {
public:
    std::unique_ptr<IOutputSink> NewSink() override;
};

}  // namespace engine
