// The wipe every secret goes through: bytes zero, storage released.
#include "platform/secret_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qb {
namespace {

TEST(SecretMemoryTest, WipesEveryByteItIsGiven) {
  for (size_t size : {size_t(1), size_t(7), size_t(64), size_t(4097)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes(size + 2, 0xA5);
    WipeBytes(bytes.data() + 1, size);
    EXPECT_EQ(bytes.front(), 0xA5);
    EXPECT_EQ(bytes.back(), 0xA5);
    for (size_t i = 1; i <= size; ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
  std::array<uint32_t, 5> state{1, 2, 3, 4, 5};
  WipeObject(state);
  EXPECT_EQ(state, (std::array<uint32_t, 5>{}));
}

TEST(SecretMemoryTest, ContainersEndEmptyWithTheirStorageReleased) {
  std::string text(300, 's');
  text.resize(10);  // the bytes beyond the size held a longer secret
  WipeString(text);
  EXPECT_TRUE(text.empty());
  EXPECT_LE(text.capacity(), std::string().capacity());
  std::vector<uint8_t> bytes(300, 7);
  WipeVector(bytes);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(bytes.capacity(), 0u);
}

}  // namespace
}  // namespace qb
