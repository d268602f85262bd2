#include "platform/system/large_buffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vermaline {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// Below this, the ordinary heap: a huge page would mostly hold nothing.
constexpr size_t kLargeBuffer = size_t(4) << 20;

size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
} // namespace

void* AllocateLargeBuffer(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes < kLargeBuffer || bytes > SIZE_MAX - kHugePage) {
        void* memory = std::malloc(bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    void* memory = std::aligned_alloc(kHugePage, Rounded(bytes));
    if (memory == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice only: where the kernel has no huge pages, ordinary pages serve.
    madvise(memory, Rounded(bytes), MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeLargeBuffer(void* memory, size_t) noexcept { std::free(memory); }

} // namespace vermaline
