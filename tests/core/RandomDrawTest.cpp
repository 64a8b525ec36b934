// SPDX-License-Identifier: MIT
// The random draw under the composer, on its own: the byte tables and the draw through them.
#include "RandomDraw.h"

#include "ChiSquare.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

using QuorvaneCore::DrawThrough;
using QuorvaneCore::IndexTable;
using QuorvaneCore::TRandomBytes;
using QuorvaneTest::kAlpha;
using QuorvaneTest::UniformChiSquarePValue;

namespace {

// Fills indexes with values below bound from a source of 256 bytes of its own, as the composer
// draws one password.
void DrawIndexes(std::uint32_t bound, std::span<std::uint8_t> indexes)
{
    std::array<unsigned char, 256> buffer{};
    TRandomBytes bytes(buffer, TRandomBytes::TRefill::AsNeeded);
    DrawThrough(IndexTable(bound), indexes, bytes);
}

} // namespace

// The draw at the bounds the composer never reaches through the window's pools: one value, the
// whole byte, and 129, where almost half the bytes are rejected.
TEST(RandomDraw, EveryBoundGivesUniformValuesBelowIt)
{
    for (const std::uint32_t bound : {1U, 2U, 129U, 255U, 256U}) {
        std::vector<std::uint64_t> counts(bound, 0);
        std::array<std::uint8_t, 200> indexes{};
        const std::size_t fills = std::size_t{bound} * 5000U / indexes.size() + 1;
        for (std::size_t n = 0; n < fills; ++n) {
            DrawIndexes(bound, indexes);
            for (const std::uint8_t index : indexes) {
                ASSERT_LT(index, bound);
                ++counts[index];
            }
        }
        if (bound > 1) {
            const double p = UniformChiSquarePValue(counts);
            EXPECT_GT(p, kAlpha) << "bound " << bound << " (p = " << p << ")";
        }
    }
}

TEST(RandomDraw, RefusesBoundsOutsideAByte)
{
    EXPECT_THROW((void)IndexTable(0), std::invalid_argument);
    EXPECT_THROW((void)IndexTable(257), std::invalid_argument);
    EXPECT_NO_THROW(DrawIndexes(7, std::span<std::uint8_t>()));
}
