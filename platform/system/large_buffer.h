#pragma once
// Memory for large pixel and data buffers. The first write to each 4 KiB page of a fresh buffer
// costs a page fault, which for a picture of tens of megabytes takes about as long as decoding
// it; buffers of several megabytes are therefore aligned to 2 MiB and offered to the kernel for
// huge pages (transparent huge pages), which it then backs 2 MiB per fault.
#include <cstddef>
#include <cstdint>
#include <new>

namespace vermaline {

// Memory of at least bytes bytes, contents unspecified; throws std::bad_alloc. Freed with
// FreeLargeBuffer and the same size.
void* AllocateLargeBuffer(size_t bytes);
void FreeLargeBuffer(void* memory, size_t bytes) noexcept;

// The allocator of containers that may hold a whole picture.
template <class T>
struct TLargeBufferAllocator {
    using value_type = T;
    TLargeBufferAllocator() = default;
    template <class U>
    TLargeBufferAllocator(const TLargeBufferAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLargeBuffer(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLargeBuffer(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TLargeBufferAllocator<U>&) const noexcept { return true; }
};

// A buffer of bytes left uninitialised, for data that is written whole before it is read.
class TLargeBuffer {
public:
    explicit TLargeBuffer(size_t bytes) : data_(static_cast<uint8_t*>(AllocateLargeBuffer(bytes))), size_(bytes) {}
    ~TLargeBuffer() { FreeLargeBuffer(data_, size_); }
    TLargeBuffer(const TLargeBuffer&) = delete;
    TLargeBuffer& operator=(const TLargeBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};

} // namespace vermaline
