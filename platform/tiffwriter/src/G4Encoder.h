// CCITT Group 4 (T.6) coding of a bilevel frame, as libtiff writes it for one strip: the rows coded against
// the previous row (an all-white row above the first), the end-of-facsimile block, zero bits to the last byte.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace rasterpack {

class G4Encoder {
public:
    // Codes `height` rows of `width` pixels (rows of `rowBytes` bytes, most significant bit first, 1 black)
    // into `out`, which is replaced. The work rows are kept for the next frame.
    void Encode(const uint8_t* bits, int width, int height, size_t rowBytes, std::vector<uint8_t>* out);

private:
    std::vector<int32_t> reference_, coding_;  // changing elements of the two rows, `width` repeated after them
};

}  // namespace rasterpack
