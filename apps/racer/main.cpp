#include "CommandLine.h"

int main(int argc, char** argv) { return racer::RunCommandLine(argc, argv); }
