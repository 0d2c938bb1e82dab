/* Entry points into a private copy of jemalloc, for measuring it beside the engine's allocators. */
#include <stddef.h>

void* malloc(size_t size);
void free(void* p);

void* bench_jemalloc_malloc(size_t size) { return malloc(size); }
void bench_jemalloc_free(void* p) { free(p); }
