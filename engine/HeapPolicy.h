#pragma once
// How the process's heap treats the large blocks of a conversion.

namespace engine {

// From now on, every block of 1 MiB or more (a large polygon's vertex arrays and text) is
// mapped on its own and unmapped when freed. By default the C library raises that threshold
// after the first such block is freed, and the blocks that follow stay in the arena of the
// worker thread that freed them: with many workers, memory would grow to many large records
// while only one is ever in flight. Called by every conversion; takes effect once.
void MapLargeBlocksApart();

}  // namespace engine
