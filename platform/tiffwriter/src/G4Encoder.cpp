// Group 4 coding on changing elements: each row is first turned into the positions where its colour changes
// (64 pixels at a time), then coded against the row above in pass, vertical and horizontal modes.
#include "G4Encoder.h"

#include <cstring>

namespace rasterpack {

namespace {

struct Code {
    uint8_t length;
    uint16_t bits;
};

// Terminating codes for runs 0..63, then make-up codes for 64, 128, ... 2560 (index 63 + run / 64).
const Code kWhiteCodes[104] = {
    {8, 0x35}, {6, 0x7}, {4, 0x7}, {4, 0x8}, {4, 0xb}, {4, 0xc}, {4, 0xe}, {4, 0xf}, {5, 0x13}, {5, 0x14}, {5, 0x7},
    {5, 0x8}, {6, 0x8}, {6, 0x3}, {6, 0x34}, {6, 0x35}, {6, 0x2a}, {6, 0x2b}, {7, 0x27}, {7, 0xc}, {7, 0x8},
    {7, 0x17}, {7, 0x3}, {7, 0x4}, {7, 0x28}, {7, 0x2b}, {7, 0x13}, {7, 0x24}, {7, 0x18}, {8, 0x2}, {8, 0x3},
    {8, 0x1a}, {8, 0x1b}, {8, 0x12}, {8, 0x13}, {8, 0x14}, {8, 0x15}, {8, 0x16}, {8, 0x17}, {8, 0x28}, {8, 0x29},
    {8, 0x2a}, {8, 0x2b}, {8, 0x2c}, {8, 0x2d}, {8, 0x4}, {8, 0x5}, {8, 0xa}, {8, 0xb}, {8, 0x52}, {8, 0x53},
    {8, 0x54}, {8, 0x55}, {8, 0x24}, {8, 0x25}, {8, 0x58}, {8, 0x59}, {8, 0x5a}, {8, 0x5b}, {8, 0x4a}, {8, 0x4b},
    {8, 0x32}, {8, 0x33}, {8, 0x34}, {5, 0x1b}, {5, 0x12}, {6, 0x17}, {7, 0x37}, {8, 0x36}, {8, 0x37}, {8, 0x64},
    {8, 0x65}, {8, 0x68}, {8, 0x67}, {9, 0xcc}, {9, 0xcd}, {9, 0xd2}, {9, 0xd3}, {9, 0xd4}, {9, 0xd5}, {9, 0xd6},
    {9, 0xd7}, {9, 0xd8}, {9, 0xd9}, {9, 0xda}, {9, 0xdb}, {9, 0x98}, {9, 0x99}, {9, 0x9a}, {6, 0x18}, {9, 0x9b},
    {11, 0x8}, {11, 0xc}, {11, 0xd}, {12, 0x12}, {12, 0x13}, {12, 0x14}, {12, 0x15}, {12, 0x16}, {12, 0x17},
    {12, 0x1c}, {12, 0x1d}, {12, 0x1e}, {12, 0x1f},
};
const Code kBlackCodes[104] = {
    {10, 0x37}, {3, 0x2}, {2, 0x3}, {2, 0x2}, {3, 0x3}, {4, 0x3}, {4, 0x2}, {5, 0x3}, {6, 0x5}, {6, 0x4}, {7, 0x4},
    {7, 0x5}, {7, 0x7}, {8, 0x4}, {8, 0x7}, {9, 0x18}, {10, 0x17}, {10, 0x18}, {10, 0x8}, {11, 0x67}, {11, 0x68},
    {11, 0x6c}, {11, 0x37}, {11, 0x28}, {11, 0x17}, {11, 0x18}, {12, 0xca}, {12, 0xcb}, {12, 0xcc}, {12, 0xcd},
    {12, 0x68}, {12, 0x69}, {12, 0x6a}, {12, 0x6b}, {12, 0xd2}, {12, 0xd3}, {12, 0xd4}, {12, 0xd5}, {12, 0xd6},
    {12, 0xd7}, {12, 0x6c}, {12, 0x6d}, {12, 0xda}, {12, 0xdb}, {12, 0x54}, {12, 0x55}, {12, 0x56}, {12, 0x57},
    {12, 0x64}, {12, 0x65}, {12, 0x52}, {12, 0x53}, {12, 0x24}, {12, 0x37}, {12, 0x38}, {12, 0x27}, {12, 0x28},
    {12, 0x58}, {12, 0x59}, {12, 0x2b}, {12, 0x2c}, {12, 0x5a}, {12, 0x66}, {12, 0x67}, {10, 0xf}, {12, 0xc8},
    {12, 0xc9}, {12, 0x5b}, {12, 0x33}, {12, 0x34}, {12, 0x35}, {13, 0x6c}, {13, 0x6d}, {13, 0x4a}, {13, 0x4b},
    {13, 0x4c}, {13, 0x4d}, {13, 0x72}, {13, 0x73}, {13, 0x74}, {13, 0x75}, {13, 0x76}, {13, 0x77}, {13, 0x52},
    {13, 0x53}, {13, 0x54}, {13, 0x55}, {13, 0x5a}, {13, 0x5b}, {13, 0x64}, {13, 0x65}, {11, 0x8}, {11, 0xc},
    {11, 0xd}, {12, 0x12}, {12, 0x13}, {12, 0x14}, {12, 0x15}, {12, 0x16}, {12, 0x17}, {12, 0x1c}, {12, 0x1d},
    {12, 0x1e}, {12, 0x1f},
};

const Code kPass = {4, 0x1}, kHorizontal = {3, 0x1}, kEndOfLine = {12, 0x1};
// Vertical modes by b1 - a1: a1 three to the right of b1 (-3) .. three to the left (3).
const Code kVertical[7] = {{7, 0x3}, {6, 0x3}, {3, 0x3}, {1, 0x1}, {3, 0x2}, {6, 0x2}, {7, 0x2}};

// Bits gathered most significant first in a word and stored four bytes at a time into a buffer that the
// coder makes large enough for a row before coding it.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
    // Room for one more row of `width` pixels: at most 1.5 * width + 1 modes of at most 53 bits each.
    void Reserve(int width)
    {
        const size_t need = used_ + static_cast<size_t>(width) * 10 + 64;
        if (out_->size() < need) out_->resize(need > 2 * out_->size() ? need : 2 * out_->size());
    }
    void Put(Code code)
    {
        word_ = (word_ << code.length) | code.bits;
        count_ += code.length;
        if (count_ >= 32) {
            count_ -= 32;
            const uint32_t bits = static_cast<uint32_t>(word_ >> count_);
            uint8_t* p = out_->data() + used_;
            p[0] = static_cast<uint8_t>(bits >> 24);
            p[1] = static_cast<uint8_t>(bits >> 16);
            p[2] = static_cast<uint8_t>(bits >> 8);
            p[3] = static_cast<uint8_t>(bits);
            used_ += 4;
        }
    }
    void Run(int run, const Code* codes)
    {
        while (run >= 2624) {
            Put(codes[63 + 2560 / 64]);
            run -= 2560;
        }
        if (run >= 64) {
            Put(codes[63 + run / 64]);
            run &= 63;
        }
        Put(codes[run]);
    }
    // Stores the bits left, the last byte filled with zero bits, and cuts the buffer to the bytes written.
    void Finish()
    {
        uint8_t* p = out_->data();
        for (; count_ >= 8; count_ -= 8) p[used_++] = static_cast<uint8_t>(word_ >> (count_ - 8));
        if (count_) p[used_++] = static_cast<uint8_t>(word_ << (8 - count_));
        out_->resize(used_);
    }

private:
    std::vector<uint8_t>* out_;
    size_t used_ = 0;
    uint64_t word_ = 0;
    int count_ = 0;
};

// The changing elements of a row: every position whose pixel differs from the one before it (white before
// the first), in order, then `width` three times. Returns the number of real elements.
size_t ChangingElements(const uint8_t* row, int width, std::vector<int32_t>* elements)
{
    int32_t* out = elements->data();
    size_t count = 0;
    uint64_t previous = 0;  // the colour of the pixel before the current word, in bit 63
    const int bytes = (width + 7) / 8;
    for (int base = 0; base < bytes; base += 8) {
        uint64_t word = 0;
        if (bytes - base >= 8) {
            memcpy(&word, row + base, 8);
            word = __builtin_bswap64(word);
        } else {
            for (int i = 0; base + i < bytes; ++i) word |= static_cast<uint64_t>(row[base + i]) << (56 - 8 * i);
        }
        const uint64_t changes = word ^ ((word >> 1) | previous);
        previous = word << 63;
        for (uint64_t rest = changes; rest;) {
            const int lead = __builtin_clzll(rest);
            const int32_t x = base * 8 + lead;
            if (x >= width) break;
            out[count++] = x;
            rest &= ~(0x8000000000000000ull >> lead);
        }
    }
    out[count] = out[count + 1] = out[count + 2] = width;
    return count;
}

}  // namespace

void G4Encoder::Encode(const uint8_t* bits, int width, int height, size_t rowBytes, std::vector<uint8_t>* out)
{
    // A row has at most `width` changing elements; three ends follow them.
    const size_t room = static_cast<size_t>(width) + 4;
    if (reference_.size() < room) reference_.resize(room), coding_.resize(room);
    BitWriter writer(out);
    reference_[0] = reference_[1] = reference_[2] = width;  // the white row above the first
    for (int y = 0; y < height; ++y) {
        writer.Reserve(width);
        ChangingElements(bits + static_cast<size_t>(y) * rowBytes, width, &coding_);
        const int32_t* c = coding_.data();
        const int32_t* r = reference_.data();
        int32_t a0 = -1;     // before the row's first pixel, white
        bool black = false;  // colour of a0
        size_t ia = 0, ib = 0;
        do {
            while (c[ia] <= a0) ++ia;
            const int32_t a1 = c[ia];
            while (r[ib] <= a0) ++ib;
            // b1: the first changing element of the reference row past a0 of the colour opposite to a0's;
            // elements at even indexes turn to black.
            const size_t j = ib + ((ib & 1) != static_cast<size_t>(black));
            const int32_t b1 = r[j], b2 = r[j + 1];
            if (b2 < a1) {
                writer.Put(kPass);
                a0 = b2;
            } else if (b1 - a1 >= -3 && b1 - a1 <= 3) {
                writer.Put(kVertical[b1 - a1 + 3]);
                a0 = a1;
                black = !black;
            } else {
                const int32_t a2 = c[ia + 1];
                const int32_t start = a0 < 0 ? 0 : a0;
                writer.Put(kHorizontal);
                writer.Run(a1 - start, black ? kBlackCodes : kWhiteCodes);
                writer.Run(a2 - a1, black ? kWhiteCodes : kBlackCodes);
                a0 = a2;
            }
        } while (a0 < width);
        coding_.swap(reference_);
    }
    writer.Reserve(0);
    writer.Put(kEndOfLine);
    writer.Put(kEndOfLine);
    writer.Finish();
}

}  // namespace rasterpack
