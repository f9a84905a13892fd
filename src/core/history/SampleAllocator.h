#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Memory for the history's records. A buffer is not zero-filled when it grows (every element is
// written by the load or the download that sized it), and a large one lies in a mapping of its own,
// aligned for the system's huge pages and asked to use them: reading hundreds of megabytes into
// fresh 4 KB pages costs more in page faults than the copy itself. Where huge pages are not available
// the mapping simply uses small ones. Small buffers come from the ordinary heap.
namespace sample_memory {
// Buffers of at least this many bytes are mapped.
inline constexpr size_t kMapFrom = size_t{2} << 20;
void* Allocate(size_t bytes);
void Free(void* p, size_t bytes) noexcept;
}  // namespace sample_memory

template <typename T>
class SampleAllocator {
public:
    using value_type = T;

    SampleAllocator() noexcept = default;
    template <typename U>
    SampleAllocator(const SampleAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(sample_memory::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { sample_memory::Free(p, n * sizeof(T)); }

    // Growing without a value leaves the element uninitialised; with one, constructs it from it.
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const SampleAllocator<U>&) const noexcept {
        return true;
    }
};

// One channel's samples and the records' time stamps.
using SampleVector = std::vector<double, SampleAllocator<double>>;
using TimestampVector = std::vector<int64_t, SampleAllocator<int64_t>>;

// The same elements in a plain vector (what callers and checks build their expectations in).
template <typename T>
bool operator==(const std::vector<T, SampleAllocator<T>>& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
