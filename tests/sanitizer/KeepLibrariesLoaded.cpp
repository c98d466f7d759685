// Linked into the test programs that draw, in sanitizer builds only. Mesa unloads its OpenGL
// driver as the process exits, before LeakSanitizer looks: its allocations would read as
// "<unknown module>" and its globals would no longer count as roots. Libraries here stay
// loaded to the end: the driver's memory is found reachable, and ours is still checked.
//
// Takes the place of the C library's for every library in the process (the program exports it).
extern "C" int dlclose(void* /*handle*/) noexcept { return 0; }
