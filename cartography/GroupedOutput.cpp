#include "cartography/GroupedOutput.h"

#include "cartography/GroupedArchiveSink.h"
#include "cartography/GroupedEncoder.h"
#include "cartography/GroupedFileSink.h"

namespace cartography {

std::unique_ptr<engine::IChunkEncoder> CGroupedEncoderFactory::NewInnerEncoder() {
    if (m_pInner != nullptr) {
        return m_pInner->NewEncoder();
    }
    return std::make_unique<engine::CIdentityEncoder>();
}

std::unique_ptr<engine::IChunkEncoder> CGroupedEncoderFactory::NewEncoder() {
    return NewGroupedEncoder(m_pInner != nullptr ? m_pInner->NewEncoder() : nullptr);
}

std::unique_ptr<engine::IOutputSink> CGroupedFileSinkFactory::NewSink() {
    return NewGroupedFileSink(m_cartography);
}

std::unique_ptr<engine::IOutputSink> CGroupedSinkFactory::NewSink() {
    return NewGroupedArchiveSink(m_inner.NewSink(), m_cartography, m_encoders.NewInnerEncoder());
}

}  // namespace cartography
