#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Sanitizers replace malloc themselves and check it before main: there
// only operator new is counted.
#if defined(__GLIBC__) && !defined(QUORIN_SANITIZER_BUILD) && !defined(__SANITIZE_ADDRESS__)
#define QUORIN_COUNT_MALLOC 1
#endif

namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

void countAllocation()
{
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace TestSupport {

void startCountingAllocations()
{
    g_allocations = 0;
    g_countAllocations = true;
}

long stopCountingAllocations()
{
    g_countAllocations = false;
    return g_allocations.load();
}

bool countsMalloc()
{
#if defined(QUORIN_COUNT_MALLOC)
    return true;
#else
    return false;
#endif
}

} // namespace TestSupport

#if defined(QUORIN_COUNT_MALLOC)
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);

void *malloc(size_t size) noexcept
{
    countAllocation();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc(count, size);
}

void *realloc(void *p, size_t size) noexcept
{
    countAllocation();
    return __libc_realloc(p, size);
}

void free(void *p) noexcept
{
    __libc_free(p);
}
}
#endif

void *operator new(std::size_t size)
{
#if !defined(QUORIN_COUNT_MALLOC)
    // Where malloc is counted, the malloc below counts it.
    countAllocation();
#endif
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

// The nothrow forms too (Qt's containers use them): a sanitizer's own
// nothrow new would otherwise hand out memory that the delete above frees
// with free().
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
#if !defined(QUORIN_COUNT_MALLOC)
    countAllocation();
#endif
    return std::malloc(size ? size : 1);
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
