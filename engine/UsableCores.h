#pragma once
// The number of cores this process may run on: the default number of workers.

namespace engine {

// The CPUs in the process's affinity mask (a container or `taskset` may allow fewer than the
// machine has), else the machine's count; at least 1.
unsigned UsableCores();

}  // namespace engine
