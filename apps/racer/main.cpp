#include "CommandLine.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Large blocks (a track's build buffers, its trees) come from the system and go back to it
    // when freed. glibc's threshold would otherwise climb past a freed build buffer's size and
    // keep the next ones in the heap, where they stay resident, unused, beside the race's data.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return racer::RunCommandLine(argc, argv);
}
