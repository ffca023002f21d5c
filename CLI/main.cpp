#include "CLI/CLIEntry.hpp"

int main(int argc, char** argv) { return morrowlake::CLIEntry::main(argc, argv); }
