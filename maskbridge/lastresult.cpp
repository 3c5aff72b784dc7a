/*
 * Keeps the most recent HRESULT of any export in one process-wide atomic value, which lastResult
 * reads back.
 */
#include "lastresult.h"

#include <atomic>

namespace vtr::maskbridge {
namespace {

std::atomic<com::HRESULT> last{0};

} // namespace

void setLastResult(com::HRESULT result)
{
    last.store(result, std::memory_order_relaxed);
}

com::HRESULT lastResult()
{
    return last.load(std::memory_order_relaxed);
}

} // namespace vtr::maskbridge
