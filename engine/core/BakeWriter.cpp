#include "engine/core/BakeWriter.h"

namespace eng {

// Out of line: inlined into a caller that may append nothing, GCC 12 reads the vector's insert
// as an overflow (the same false report the link-time build silences).
void BakeWriter::PutBytes(std::span<const std::byte> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace eng
