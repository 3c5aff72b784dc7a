#include "com.h"

#include <cstdlib>
#include <limits>

namespace vtr::com {
namespace {

// The length in bytes sits in the four bytes before the text.
constexpr std::size_t prefix = sizeof(std::uint32_t);
// After the text: a zero byte for byte text and a zero OLECHAR for wide text, which
// takes three bytes when the length is odd.
constexpr std::size_t terminator = 3;

unsigned char* start(BSTR text)
{
    return reinterpret_cast<unsigned char*>(text) - prefix;
}

} // namespace

extern "C" {

BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length)
{
    if (length > std::numeric_limits<std::uint32_t>::max() - prefix - terminator)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(prefix + length + terminator));
    if (!block)
        return nullptr;
    std::memcpy(block, &length, prefix);
    if (bytes)
        std::memcpy(block + prefix, bytes, length);
    else
        std::memset(block + prefix, 0, length);
    std::memset(block + prefix + length, 0, terminator);
    return reinterpret_cast<BSTR>(block + prefix);
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::char_traits<OLECHAR>::length(text);
    if (length > std::numeric_limits<std::uint32_t>::max() / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text),
                                 static_cast<std::uint32_t>(length * sizeof(OLECHAR)));
}

std::uint32_t SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t length = 0;
    std::memcpy(&length, start(text), prefix);
    return length;
}

std::uint32_t SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(start(text));
}
}

} // namespace vtr::com
