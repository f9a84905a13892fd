#include "core/history/SampleAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

size_t PageSize() {
    static const size_t size = [] {
        const long s = sysconf(_SC_PAGE_SIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t{4096};
    }();
    return size;
}

size_t MappedLength(size_t bytes) {
    const size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}
}  // namespace

void* sample_memory::Allocate(size_t bytes) {
    if (bytes < kMapFrom) {
        // operator new never returns null for zero bytes, as the vector expects.
        return ::operator new(bytes);
    }
    const size_t length = MappedLength(bytes);
    // Map enough to find a huge-page boundary inside, then give back what lies before and after it:
    // the buffer costs its own pages and no more.
    const size_t reserve = length + kHugePage - PageSize();
    if (reserve < length) throw std::bad_alloc();
    void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + reserve;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#ifdef MADV_HUGEPAGE
    // Refused where the kernel has no transparent huge pages; small pages then serve as well.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void sample_memory::Free(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kMapFrom) {
        ::operator delete(p);
        return;
    }
    munmap(p, MappedLength(bytes));
}
