// How the process's heap hands memory back to the system.
#pragma once

namespace platform {

// Keeps the heap memory the process frees (up to 256 MiB of it) for its next allocations, and takes
// blocks of up to 32 MiB from that heap too, instead of handing memory back to the system at every
// large free. A job that opens a database per unit frees and takes again its page caches and rows
// unit after unit; memory handed back must be faulted in and zeroed anew each time, which on a virtual
// machine that returns free memory to its host costs as much as a sixth of an import. The host calls
// this once at its start, as a Windows host's heap keeps what it frees.
void KeepFreedMemoryForReuse();

}  // namespace platform
