// Owns the test programs' precompiled header: a program of its own, so no test program waits
// for another to build before it can use it.
int main() { return 0; }
