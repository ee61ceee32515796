// No copy of a password or file key is left in freed memory by the
// security handler, however its construction ends: this program's
// allocator looks into every block freed while a check is armed, and can
// fail a chosen allocation to stop a constructor midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pdf/crypto/security.h"
#include "platform/secret_memory.h"

namespace {

struct Block {
  void* at;
  size_t size;
};
constexpr size_t kMaxBlocks = 4096;
Block g_blocks[kMaxBlocks];
size_t g_block_count = 0;
bool g_armed = false;
long g_fail_at = -1;  // the allocation (from 0) that throws; -1: none
long g_allocations = 0;
const std::string* g_secrets = nullptr;
size_t g_secret_count = 0;
bool g_copy_left = false;

void* Allocate(size_t size) {
  if (g_armed && g_allocations++ == g_fail_at) throw std::bad_alloc();
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (g_armed && g_block_count < kMaxBlocks)
    g_blocks[g_block_count++] = {p, size};
  return p;
}

void Release(void* p) {
  if (!p) return;
  if (g_armed) {
    for (size_t i = 0; i < g_block_count; ++i) {
      if (g_blocks[i].at != p) continue;
      const char* bytes = static_cast<const char*>(p);
      for (size_t s = 0; s < g_secret_count; ++s) {
        const std::string& secret = g_secrets[s];
        if (std::search(bytes, bytes + g_blocks[i].size, secret.begin(),
                        secret.end()) != bytes + g_blocks[i].size)
          g_copy_left = true;
      }
      g_blocks[i] = g_blocks[--g_block_count];
      break;
    }
  }
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace qb::pdf {
namespace {

// Runs `make` with the check armed; true when a freed block held a secret.
template <typename F>
bool LeavesCopy(const std::vector<std::string>& secrets, long fail_at, F make) {
  g_secrets = secrets.data();
  g_secret_count = secrets.size();
  g_block_count = 0;
  g_allocations = 0;
  g_fail_at = fail_at;
  g_copy_left = false;
  g_armed = true;
  try {
    make();
  } catch (const std::bad_alloc&) {
  }
  g_armed = false;
  return g_copy_left;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct Case {
  const char* name;
  int revision;
  std::string user, owner;
};

const Case kCases[] = {
    {"Rc4Short", 3, "abc", "owner"},
    {"Rc4Sixteen", 3, "sixteen-letters!", "owner"},
    {"Rc4TwentyOne", 3, "twenty-one characters", "another owner 1234"},
    {"Rc4ThirtyOne", 3, "thirty-one characters long, yes", ""},
    {"Rc440Bit", 2, "seventeen letters", "owner-of-it-all-x"},
    {"Aes", 6, "twenty-one characters", "another owner 1234"},
};

TEST(SecretCopies, PaddedPasswordsLeaveNoCopy) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> secrets = {c.user};
    if (!c.owner.empty()) secrets.push_back(c.owner);
    EXPECT_FALSE(LeavesCopy(secrets, -1, [&] {
      StandardSecurity security(c.revision, c.user, c.owner, 0,
                                std::string(16, 'i'));
    }));
    EXPECT_FALSE(LeavesCopy(secrets, -1, [&] {
      std::string padded = security_detail::PadPassword(c.user);
      WipeString(padded);
    }));
  }
}

// An allocation fails midway: whatever was made before it is wiped.
TEST(SecretCopies, ConstructorStoppedMidwayLeavesNoCopy) {
  const std::string id(16, 'i');
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> secrets = {c.user};
    if (!c.owner.empty()) secrets.push_back(c.owner);
    if (c.revision < 6) {
      // The RC4 file key follows from the passwords and the ID.
      const int bytes = c.revision == 3 ? 16 : 5;
      const std::string o =
          security_detail::ComputeO(c.revision, bytes, c.owner, c.user);
      // Nothing denied: /P has every bit but the two lowest.
      const int32_t p = int32_t(0xFFFFFFFCu);
      secrets.push_back(Text(
          security_detail::ComputeKey(c.revision, bytes, c.user, o, p, id)));
    }
    // Every early allocation fails in turn; past them, the key derivation's
    // rounds repeat one pattern, so a stride still stops each kind of step.
    bool finished = false;
    for (long fail_at = 0; !finished && fail_at < 20000;
         fail_at += fail_at < 200 ? 1 : 7) {
      SCOPED_TRACE(fail_at);
      EXPECT_FALSE(LeavesCopy(secrets, fail_at, [&] {
        StandardSecurity security(c.revision, c.user, c.owner, 0, id);
        finished = true;
      }));
    }
    EXPECT_TRUE(finished);
  }
}

}  // namespace
}  // namespace qb::pdf
