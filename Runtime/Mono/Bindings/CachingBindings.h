#pragma once
// The native behind the managed Caching, registered by CachingBindings.inc. Main thread.

// Empties the current download cache; false while one of its items is in use, or when the caching
// manager has no current cache.
bool Caching_CUSTOM_CleanCache();
