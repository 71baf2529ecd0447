// The library's image for calls from the tests: every routine of the archive
// is linked in whole; the program itself does nothing.
int main() { return 0; }
